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

// Every install sends instances_changed once a new instance stays, also when some of its files could
// not be had (the error then names them).
base::Result<std::string> install_mrpack_file(base::Events& events, const fs::path& archive, std::string_view name,
                                              std::optional<config::PackSource> source);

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
