/*
 * Gives the pages the commands that create, list, change, repair and delete instances. The
 * functions hold no state and make no checks of their own: each moves the page's arguments into a
 * core call and hands back its result. An instance is named by its id in every command but the two
 * that create and list. Renaming is the one synchronous command here.
 */
#include "commands/commands.hpp"
#include "core/instance/removal.hpp"
#include "core/instance/store.hpp"

namespace commands {

namespace {

base::Result<std::string> create_instance(std::string name, std::string game_version, std::string loader,
                                          std::string loader_version, std::optional<std::string> icon) {
  // Fields are set by name because all five are text and a swap would compile. C++ wants
  // designated fields in the order of their declaration, so a field added to the struct must be
  // added here at the same place.
  return core::create_instance_dir({.name = std::move(name),
                                    .game_version = std::move(game_version),
                                    .loader = std::move(loader),
                                    .loader_version = std::move(loader_version),
                                    .icon_source = std::move(icon)});
}

// Game version, loader and loader version travel together, so the page sends all three even when
// it changes one of them.
base::Result<void> update_instance_core(std::string id, std::string game_version, std::string loader,
                                        std::string loader_version) {
  return core::set_instance_core(id, std::move(game_version), std::move(loader), std::move(loader_version));
}

// The page's settings object arrives already converted to config::InstanceSettings and is handed
// on whole, not merged with the stored one here.
base::Result<void> save_instance_settings(std::string id, config::InstanceSettings settings) {
  return core::set_instance_settings(id, std::move(settings));
}

base::Result<void> rename_instance(std::string id, std::string new_name) {
  return core::set_instance_name(id, std::move(new_name));
}

base::Result<void> unlink_modpack(std::string id) { return core::remove_pack_source(id); }
std::vector<std::string> list_instance_folders(std::string id) { return core::list_instance_subfolders(id); }
base::Result<void> delete_instance(std::string id) { return core::delete_instance(id); }
base::Result<std::string> repair_core(std::string id) { return core::repair_core(id); }

}  // namespace

void add_instance_commands(webhost::CommandTable& table) {
  table.async("create_instance", create_instance, "name", "gameVersion", "loader", "loaderVersion", "icon");
  // Registered without a wrapper, as it needs no argument from the page.
  table.async("get_instances", core::list_instances);
  table.async("update_instance_core", update_instance_core, "id", "gameVersion", "loader", "loaderVersion");
  table.async("save_instance_settings", save_instance_settings, "id", "settings");
  table.sync("rename_instance", rename_instance, "id", "newName");
  // Asynchronous, as it waits for a command still at work on the instance (an update) to end.
  table.async("unlink_modpack", unlink_modpack, "id");
  table.async("list_instance_folders", list_instance_folders, "id");
  table.async("delete_instance", delete_instance, "id");
  table.async("repair_core", repair_core, "id");
}

}  // namespace commands
