// Commands on modpacks: installing, exporting, importing and updating them, and the custom pack list.

#include "base/paths.hpp"
#include "commands/commands.hpp"
#include "core/modpack/custom_lists.hpp"
#include "core/modpack/export.hpp"
#include "core/modpack/import.hpp"
#include "core/modpack/install.hpp"
#include "core/modpack/temp_files.hpp"
#include "core/modpack/update.hpp"

namespace commands {

namespace {

namespace modpack = core::modpack;
using webhost::App;
using Folders = std::vector<std::string>;

// Installs from a pack already on disk; the page sends its path as text.
base::Result<std::string> install_mrpack(App& app, std::string file_path, std::string name) {
  return modpack::install_mrpack(app, base::to_path(file_path), name);
}

base::Result<std::string> install_mrpack_from_url(App& app, std::string url, std::string name,
                                                  std::optional<std::string> modrinth_project_id,
                                                  std::optional<std::string> modrinth_version_id,
                                                  std::optional<std::string> curseforge_project_id,
                                                  std::optional<std::string> curseforge_file_id) {
  // Four of the six fields are optional ids of the same type. Naming them keeps a Modrinth id from
  // landing in a CurseForge field, which the compiler wouldn't notice.
  return modpack::install_mrpack_from_url(app, {.url = std::move(url),
                                                .name = std::move(name),
                                                .modrinth_project_id = std::move(modrinth_project_id),
                                                .modrinth_version_id = std::move(modrinth_version_id),
                                                .curseforge_project_id = std::move(curseforge_project_id),
                                                .curseforge_file_id = std::move(curseforge_file_id)});
}

// new_pack_version_ref may be absent and is passed on that way, so apply_pack_update is what deals
// with an update that names no version.
base::Result<std::string> update_modpack(App& app, std::string instance_id, std::string update_url,
                                         std::optional<std::string> new_pack_version_ref) {
  return modpack::apply_pack_update(app, instance_id, update_url, new_pack_version_ref);
}

// Only the id is needed from the page: what the instance was installed from is looked up by core,
// not sent along.
base::Result<base::Json> check_modpack_update(std::string instance_id) {
  return modpack::check_pack_update(instance_id);
}

base::Result<base::Json> get_pack_source_info(std::string instance_id) {
  return modpack::get_pack_source_info(instance_id);
}

base::Result<std::string> export_mrpack(App& app, std::string id, Folders selected) {
  // The core function has two separate parameters that App serves, hence app twice;
  // export_velkpack and import_instance do the same. The two aren't a repeated argument to tidy
  // away.
  return modpack::export_mrpack(app, app, id, selected);
}

base::Result<std::string> export_velkpack(App& app, std::string id, Folders selected) {
  return modpack::export_velkpack(app, app, id, selected);
}

// Takes the same id and folders as export_velkpack, but hands app over once, and its result is
// likewise text for the page.
base::Result<std::string> export_velkpack_to_temp(App& app, std::string id, Folders selected) {
  return modpack::export_velkpack_to_temp(app, id, selected);
}

base::Result<std::string> export_instance(App& app, std::string id, Folders selected) {
  return modpack::export_instance_zip(app, id, selected);
}

// Takes nothing from the page: what to import is settled inside the core call.
// import_velkpack_from_url below is the way in for a page that already has an address, and both
// answer with the same ImportResult.
base::Result<modpack::ImportResult> import_instance(App& app) { return modpack::import_instance(app, app); }

base::Result<modpack::ImportResult> import_velkpack_from_url(App& app, std::string url) {
  return modpack::import_velkpack_from_url(app, url);
}

// Works without an address from the page, whereas fetch_custom_packs reads the one list it is
// given. Both can fail and say so in their Result.
base::Result<base::Json> refresh_custom_packs() { return modpack::refresh_custom_packs_list(); }

base::Result<base::Json> fetch_custom_packs(std::string url) { return modpack::fetch_custom_packs(url); }

// Returns plain Json rather than a Result, as does get_custom_packs, so neither has an error value
// to hand the page.
base::Json load_custom_packs_config() { return modpack::load_custom_packs_config(); }

base::Json get_custom_packs() { return modpack::get_custom_packs(); }

// The content goes back as base64 text, since raw bytes can't travel in a JSON string: bytes 0xFF
// 0x00 become "/wA=".
base::Result<std::string> read_data_tmp_file_base64(std::string path) {
  return modpack::read_data_tmp_file_base64(path);
}

}  // namespace

// Names follow the order of the parameters after App, which the page doesn't send: for
// install_mrpack, "filePath" is file_path and "name" is name.
void add_pack_commands(webhost::CommandTable& table) {
  table.async("install_mrpack", install_mrpack, "filePath", "name");
  // The four ids are matched by position and share a type, so this list must keep the order of
  // install_mrpack_from_url.
  table.async("install_mrpack_from_url", install_mrpack_from_url, "url", "name", "modrinthProjectId",
              "modrinthVersionId", "curseforgeProjectId", "curseforgeFileId");
  table.async("update_modpack", update_modpack, "instanceId", "updateUrl", "newPackVersionRef");
  table.async("check_modpack_update", check_modpack_update, "instanceId");
  table.async("get_pack_source_info", get_pack_source_info, "instanceId");
  table.async("export_mrpack", export_mrpack, "id", "selectedFolders");
  table.async("export_velkpack", export_velkpack, "id", "selectedFolders");
  table.async("export_velkpack_to_temp", export_velkpack_to_temp, "id", "selectedFolders");
  table.async("export_instance", export_instance, "id", "selectedFolders");
  table.async("import_instance", import_instance);
  table.async("import_velkpack_from_url", import_velkpack_from_url, "url");
  table.async("refresh_custom_packs", refresh_custom_packs);
  table.async("fetch_custom_packs", fetch_custom_packs, "url");
  table.async("load_custom_packs_config", load_custom_packs_config);
  // The one synchronous command of the table's pack part; the others, load_custom_packs_config
  // included, are asynchronous.
  table.sync("get_custom_packs", get_custom_packs);
  table.async("read_data_tmp_file_base64", read_data_tmp_file_base64, "path");
}

}  // namespace commands
