// Commands on an instance's content: listing, switching on and off, deleting, installing, updates
// and the platform metadata of what is there.

#include "core/mods/content.hpp"
#include "commands/commands.hpp"
#include "core/mods/install.hpp"
#include "core/mods/metadata.hpp"
#include "core/mods/user_folder.hpp"

namespace commands {

namespace {

namespace mods = core::mods;
using webhost::App;

base::Result<std::vector<mods::ContentRow>> get_installed_content(std::string instance_id, std::string folder,
                                                                  std::optional<bool> include_hashes) {
  return mods::list_content_folder(
      instance_id, folder, include_hashes.value_or(true) ? mods::FileHashes::included : mods::FileHashes::left_out);
}

base::Result<std::vector<mods::ContentRow>> get_installed_mods(std::string instance_id) {
  return mods::list_content_folder(instance_id, "mods", mods::FileHashes::included);
}

base::Result<void> toggle_mod(std::string instance_id, std::string filename, bool enable,
                              std::optional<std::string> folder) {
  return mods::toggle_content_file(instance_id, folder.value_or("mods"), filename,
                                   enable ? mods::Toggle::enable : mods::Toggle::disable);
}

base::Result<void> delete_mod(std::string instance_id, std::string filename, std::optional<std::string> folder) {
  return mods::delete_content_file(instance_id, folder.value_or("mods"), filename);
}

base::Result<base::Json> check_mod_updates(std::vector<std::string> hashes, std::string loader,
                                           std::string game_version) {
  return mods::check_updates(hashes, loader, game_version);
}

base::Result<std::string> install_modrinth_file(App& app, std::string instance_id, std::string url,
                                                std::string filename, std::string project_type) {
  return mods::install_file(app, instance_id, url, filename, project_type);
}

base::Result<std::string> install_mod_with_dependencies(App& app, std::string instance_id, std::string version_id,
                                                        std::string game_version, std::string loader) {
  return mods::install_with_dependencies(app, instance_id, version_id, game_version, loader);
}

base::Result<std::string> install_curseforge_mod_file(App& app, std::string instance_id, std::string project_id,
                                                      std::string file_id, std::optional<std::string> filename,
                                                      std::string project_type) {
  return mods::install_curseforge_file(app, instance_id, project_id, file_id, filename, project_type);
}

base::Result<std::string> install_datapack(std::string instance_id, std::string world_name, std::string url,
                                           std::string filename) {
  return mods::install_datapack(instance_id, world_name, url, filename);
}

base::Result<std::string> refresh_mod_metadata(App& app, std::string instance_id) {
  return mods::refresh_mod_metadata(app, instance_id);
}

base::Result<std::string> download_mod_to_user_folder(App& app, std::optional<std::string> url,
                                                      std::optional<std::string> modrinth_version_id,
                                                      std::optional<std::string> curseforge_project_id,
                                                      std::optional<std::string> curseforge_file_id,
                                                      std::optional<std::string> filename_hint) {
  return mods::download_to_user_folder(app, {.url = std::move(url),
                                             .modrinth_version_id = std::move(modrinth_version_id),
                                             .curseforge_project_id = std::move(curseforge_project_id),
                                             .curseforge_file_id = std::move(curseforge_file_id),
                                             .filename_hint = std::move(filename_hint)});
}

base::Result<mods::ContentCounts> get_instance_content_counts(std::string instance_id) {
  return mods::content_counts(instance_id);
}

base::Result<void> install_dropped_content_file(std::string instance_id, std::string source_path, std::string folder) {
  return mods::install_dropped_file(instance_id, source_path, folder);
}

}  // namespace

void add_content_commands(webhost::CommandTable& table) {
  table.async("get_installed_content", get_installed_content, "instanceId", "folder", "includeFileHashes");
  table.async("get_installed_mods", get_installed_mods, "instanceId");
  table.async("toggle_mod", toggle_mod, "instanceId", "filename", "enable", "folder");
  table.async("delete_mod", delete_mod, "instanceId", "filename", "folder");
  table.async("check_mod_updates", check_mod_updates, "hashes", "loader", "gameVersion");
  table.async("install_modrinth_file", install_modrinth_file, "instanceId", "url", "filename", "projectType");
  table.async("install_mod_with_dependencies", install_mod_with_dependencies, "instanceId", "versionId", "gameVersion",
              "loader");
  table.async("install_curseforge_mod_file", install_curseforge_mod_file, "instanceId", "curseforgeProjectId",
              "curseforgeFileId", "filename", "projectType");
  table.async("install_datapack", install_datapack, "instanceId", "worldName", "url", "filename");
  table.async("refresh_mod_metadata", refresh_mod_metadata, "instanceId");
  table.async("download_mod_to_user_folder", download_mod_to_user_folder, "downloadUrl", "modrinthVersionId",
              "curseforgeProjectId", "curseforgeFileId", "filenameHint");
  table.sync("get_instance_content_counts", get_instance_content_counts, "instanceId");
  table.async("install_dropped_content_file", install_dropped_content_file, "instanceId", "sourcePath", "folder");
}

}  // namespace commands
