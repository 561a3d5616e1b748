#pragma once
// Installing a .mrpack as a new instance: the index decides the game and loader, the overrides are
// copied, the index's files fetched, and a pack from a known source is linked to it.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/host.hpp"
#include "base/result.hpp"
#include "config/records.hpp"

namespace core::modpack {

namespace fs = std::filesystem;

// A new instance from the archive; the only events are the progress of its files.
base::Result<std::string> install_mrpack_file(base::Events& events, const fs::path& archive, std::string_view name,
                                              std::optional<config::PackSource> source);

// The local file, without a pack source. Both installs clear the progress display when they end and
// send instances_changed when they succeed.
base::Result<std::string> install_mrpack(base::Events& events, const fs::path& archive, std::string_view name);

struct PackAddress {
  std::string url;
  std::string name;
  std::optional<std::string> modrinth_project_id;
  std::optional<std::string> modrinth_version_id;
  std::optional<std::string> curseforge_project_id;
  std::optional<std::string> curseforge_file_id;
};

base::Result<std::string> install_mrpack_from_url(base::Events& events, const PackAddress& pack);

}  // namespace core::modpack
