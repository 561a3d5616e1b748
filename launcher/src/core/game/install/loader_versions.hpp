#pragma once
// The version lists of the loaders: the game versions each is published for, and its own versions for
// one game version.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.hpp"
#include "base/result.hpp"

namespace core::game {

// The loader-metadata service (`launcher_meta`), which serves the profiles of all four loaders and lists
// the Forge and NeoForge versions. A services file that empties it leaves every loader without one.
base::Result<std::string> loader_metadata_origin();

enum class Snapshots { excluded, included };

// Game versions for `loader` ("fabric", "quilt", "forge", "neoforge"; any other name lists the game's
// own versions), newest first.
base::Result<std::vector<std::string>> get_loader_versions(std::string_view loader, Snapshots snapshots);

// Loader versions for one game version: Fabric and Quilt in the service's order, Forge and NeoForge
// newest first. A blank game version or another loader gives an empty list without a request.
base::Result<std::vector<std::string>> fetch_loader_versions(std::string_view loader, std::string_view game_version);

// The metadata service's name for a loader, when it is one of the four.
std::optional<std::string_view> loader_uid(std::string_view loader);

// Two or three dot-separated runs of ASCII digits: 1.20 and 1.20.1, not 1.20.1-pre1 or 23w13a.
bool is_release_version(std::string_view version);

std::vector<std::string> stable_loader_versions(const base::Json& entries, Snapshots snapshots);
std::vector<std::string> all_loader_versions(const base::Json& entries, Snapshots snapshots);
std::vector<std::string> collect_loader_versions(const base::Json& entries);

// Newest first, stable.
void sort_versions(std::vector<std::string>& versions);

}  // namespace core::game
