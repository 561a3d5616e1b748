#pragma once
// Putting platform files into an instance: single files, data packs, Modrinth versions with their
// dependencies and CurseForge files. A new file appears only whole and checked, and only then do
// the project's older files go, so a failed update leaves the old mod in place.

#include <optional>
#include <string>
#include <string_view>

#include "base/host.hpp"
#include "base/result.hpp"

namespace core::mods {

// "shaderpacks" for shaders, "resourcepacks" for resource packs, else "mods".
std::string_view folder_for_project_type(std::string_view project_type);

base::Result<std::string> install_file(base::Events& events, std::string_view instance_id, std::string_view url,
                                       std::string_view filename, std::string_view project_type);

base::Result<std::string> install_datapack(std::string_view instance_id, std::string_view world_name,
                                           std::string_view url, std::string_view filename);

base::Result<std::string> install_with_dependencies(base::Events& events, std::string_view instance_id,
                                                    std::string_view version_id, std::string_view game_version,
                                                    std::string_view loader);

base::Result<std::string> install_curseforge_file(base::Events& events, std::string_view instance_id,
                                                  std::string_view project_id, std::string_view file_id,
                                                  const std::optional<std::string>& filename,
                                                  std::string_view project_type);

}  // namespace core::mods
