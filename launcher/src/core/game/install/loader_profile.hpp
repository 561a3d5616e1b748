#pragma once
// A loader version installed on top of a game version: the loader's profile from the metadata
// service merged into the vanilla record, stored as versions/<loader>-<version>-<game>/.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.hpp"
#include "base/result.hpp"

namespace core::game {

// Answers the new version id, for example fabric-0.15.7-1.20.1.
base::Result<std::string> install_loader_profile(std::string_view game_version, std::string_view loader,
                                                 std::string_view loader_version);

// The given version when it is not blank, else the newest listed, else a known good default.
std::string pick_loader_version(std::optional<std::string_view> given, std::string_view loader,
                                std::string_view game_version);

// The loader version with blanks and control characters trimmed from its ends.
std::string clean_loader_version(std::string_view version);

// The text as a quoted literal, for error texts that must show every character.
std::string quoted_literal(std::string_view text);

// The vanilla record with the profile and its dependencies' libraries merged in.
base::Json merge_loader_profile(base::Json vanilla, const base::Json& profile,
                                const std::vector<base::Json>& dependency_libraries, std::string_view version_id,
                                std::string_view game_version);

}  // namespace core::game
