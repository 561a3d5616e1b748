#pragma once
// Everything a stored version needs before it starts: libraries, assets, the client jar, Forge's
// files and the unpacked natives.

#include <optional>
#include <string>
#include <string_view>

#include "base/host.hpp"
#include "base/result.hpp"

namespace core::game {

// Answers "Файлы скачаны". Files that are present are never fetched again, so a second run over a
// complete version downloads nothing.
base::Result<std::string> download_version_files(base::Events& events, std::string_view version_id,
                                                 std::optional<std::string> instance_id);

}  // namespace core::game
