/*
 * Gives the pages the commands that list game and loader versions, and install a version, a loader
 * profile or the game's files. Each function fits the page's arguments to a core::game call, which
 * does the work and reports failure through its Result. Fabric and Quilt share one function that
 * picks the loader version first, while install_forge is told both the loader and its version. All
 * are asynchronous.
 */
#include "commands/commands.hpp"
#include "core/game/install/game_files.hpp"
#include "core/game/install/loader_profile.hpp"
#include "core/game/install/loader_versions.hpp"
#include "core/game/install/manifest.hpp"

namespace commands {

namespace {

using core::game::Snapshots;

base::Result<std::string> install_version(std::string version_id, std::string /*url: the manifest's is used*/) {
  return core::game::install_version(version_id);
}

base::Result<std::vector<std::string>> get_loader_versions(std::string loader, std::optional<bool> include_snapshots) {
  // A page that leaves the flag out gets snapshots too; only an explicit false excludes them.
  return core::game::get_loader_versions(loader,
                                         include_snapshots.value_or(true) ? Snapshots::included : Snapshots::excluded);
}

base::Result<std::vector<std::string>> get_specific_loader_versions(std::string loader, std::string game_version) {
  return core::game::fetch_loader_versions(loader, game_version);
}

base::Result<std::string> download_game_files(webhost::App& app, std::string version_id,
                                              std::optional<std::string> instance_id) {
  return core::game::download_version_files(app, version_id, std::move(instance_id));
}

// The natives are unpacked by download_game_files; the pages still call this step.
std::string extract_natives(std::string /*version_id*/) { return "ОК"; }

// Makes the command for one loader. The lambda copies the view, not the text behind it, and lives
// as long as the table, so loader must be text that outlives the table, as the literals "fabric"
// and "quilt" do.
auto install_with_picked_version(std::string_view loader) {
  return [loader](std::string game_version, std::optional<std::string> loader_version) {
    // An absent loader_version is passed on as it is: the choice is left to pick_loader_version,
    // which gets the loader and game version to choose by.
    const auto picked = core::game::pick_loader_version(loader_version, loader, game_version);
    return core::game::install_loader_profile(game_version, loader, picked);
  };
}

// The loader's name comes from the page here, so this command isn't bound to one loader. The
// instance id is accepted but plays no part in the install.
base::Result<std::string> install_forge(std::string /*instance_id*/, std::string game_version,
                                        std::string loader_version, std::string loader_name) {
  return core::game::install_loader_profile(game_version, loader_name, loader_version);
}

}  // namespace

void add_game_install_commands(webhost::CommandTable& table) {
  table.async("fetch_vanilla_versions", core::game::fetch_vanilla_versions);
  table.async("install_version", install_version, "versionId", "url");
  table.async("get_loader_versions", get_loader_versions, "loader", "includeSnapshots");
  table.async("get_specific_loader_versions", get_specific_loader_versions, "loader", "gameVersion");
  // Names pair with parameters by position: the page's "versionId" arrives as game_version.
  table.async("install_fabric", install_with_picked_version("fabric"), "versionId", "loaderVersion");
  table.async("install_quilt", install_with_picked_version("quilt"), "versionId", "loaderVersion");
  table.async("install_forge", install_forge, "instanceId", "gameVersion", "loaderVersion", "loaderName");
  table.async("download_game_files", download_game_files, "versionId", "instanceId");
  table.async("extract_natives", extract_natives, "versionId");
}

}  // namespace commands
