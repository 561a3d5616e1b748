// The launcher answers exactly the commands its pages send, each with the kind the pages expect:
// a command missing here is a page that fails, a synchronous one made asynchronous changes what
// the pages may rely on about order.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "commands/commands.hpp"

namespace {

using webhost::CommandKind;

const std::set<std::string> asynchronous = {
    "add_launcher_active_ms",
    "backup_instance_zip",
    "check_launcher_update",
    "check_mod_updates",
    "check_modpack_update",
    "copy_background",
    "create_instance",
    "delete_background",
    "delete_instance",
    "delete_mod",
    "delete_skin_elyby_for_account",
    "download_and_apply_update",
    "download_game_files",
    "download_java_build",
    "download_java_major",
    "download_mod_to_user_folder",
    "export_instance",
    "export_mrpack",
    "export_velkpack",
    "export_velkpack_to_temp",
    "extract_natives",
    "fetch_custom_packs",
    "fetch_launcher_news",
    "fetch_texture",
    "fetch_vanilla_versions",
    "get_backgrounds",
    "get_curseforge_file_details",
    "get_curseforge_project",
    "get_curseforge_versions",
    "get_hybrid_versions",
    "get_installed_content",
    "get_installed_mods",
    "get_instances",
    "get_loader_versions",
    "get_modrinth_project",
    "get_modrinth_version_details",
    "get_modrinth_versions",
    "get_pack_source_info",
    "get_specific_loader_versions",
    "import_instance",
    "import_velkpack_from_url",
    "install_curseforge_mod_file",
    "install_datapack",
    "install_dropped_content_file",
    "install_fabric",
    "install_forge",
    "install_mod_with_dependencies",
    "install_modrinth_file",
    "install_mrpack",
    "install_mrpack_from_url",
    "install_quilt",
    "install_version",
    "launch_game",
    "list_detected_java_runtimes",
    "list_instance_folders",
    "list_java_build_options",
    "list_worlds",
    "load_custom_packs_config",
    "load_profiles",
    "load_settings",
    "login_elyby",
    "login_offline",
    "ms_init_device_code",
    "ms_login_poll",
    "ms_oauth_prepare_interactive",
    "open_folder",
    "open_launcher_data_folder",
    "pick_data_root_folder",
    "pick_image_file",
    "ping_server",
    "read_data_tmp_file_base64",
    "refresh_account_for_launch",
    "refresh_custom_packs",
    "refresh_microsoft_sessions_startup",
    "refresh_mod_metadata",
    "repair_core",
    "resolve_session_skin",
    "resolve_skin_texture_by_username",
    "save_instance_settings",
    "save_profiles",
    "save_settings",
    "search_curseforge",
    "search_hybrid",
    "search_modrinth",
    "toggle_mod",
    "unlink_modpack",
    "update_instance_core",
    "update_modpack",
    "upload_skin_from_remote_username_for_account",
    "upload_skin_mojang_for_account",
};

// These run inside the view's event handler: none asks for a dialog or writes for long.
const std::set<std::string> synchronous = {
    "add_recent_server",
    "apply_data_root_override",
    "clear_data_root_override",
    "get_custom_packs",
    "get_data_dir",
    "get_data_root_override_path_json",
    "get_default_data_dir_path",
    "get_game_overlay_stats",
    "get_instance_content_counts",
    "get_last_world",
    "get_overlay_target_rect",
    "get_running_instance_ids",
    "get_system_ram",
    "import_servers_from_dat",
    "is_game_session_running",
    "list_data_subdir_entries",
    "load_servers",
    "ms_oauth_try_take_account",
    "rename_instance",
    "runtime_os",
    "set_java_default_for_major",
    "stop_instance",
    "update_last_world",
    "update_server_last_played",
    "window_close",
    "window_drag",
    "window_is_maximized",
    "window_maximize",
    "window_minimize",
};

// The chat's own token, kept under the same protection as the accounts' tokens.
const std::set<std::string> chat_token = {"delete_chat_token", "get_chat_token", "set_chat_token"};

TEST(LauncherCommandTable, HoldsEveryCommandOnceWithItsKind) {
  const auto& table = commands::launcher_commands();
  std::set<std::string> unexpected;
  for (const auto& name : table.names())
    if (!asynchronous.contains(name) && !synchronous.contains(name) && !chat_token.contains(name))
      unexpected.insert(name);
  EXPECT_TRUE(unexpected.empty()) << testing::PrintToString(unexpected);
  for (const auto& name : asynchronous) EXPECT_EQ(table.kind(name), CommandKind::async) << name;
  for (const auto& name : synchronous) EXPECT_EQ(table.kind(name), CommandKind::sync) << name;
  for (const auto& name : chat_token) EXPECT_EQ(table.kind(name), CommandKind::sync) << name;
  EXPECT_EQ(asynchronous.size() + synchronous.size() + chat_token.size(), table.names().size());
}

// A record reaches the page with its members in the order it declares them, as files and events
// have them, never sorted by key.
TEST(LauncherCommandTable, RecordAnswersKeepTheirDeclaredOrder) {
  const auto& table = commands::launcher_commands();
  std::set<std::string> answering_records;
  for (const auto& name : table.names()) {
    const auto answer = table.record_answer(name);
    if (!answer) continue;
    answering_records.insert(name);
    // Members that are left out when absent are not sent; the others keep their places.
    std::vector<std::string> declared_and_sent;
    for (const auto& key : answer->declared)
      if (std::ranges::find(answer->sent, key) != answer->sent.end()) declared_and_sent.push_back(key);
    EXPECT_EQ(answer->sent, declared_and_sent) << name;
    EXPECT_GE(answer->sent.size(), 2u) << name;
  }
  for (const auto* name : {"fetch_launcher_news", "login_offline", "get_installed_content", "import_instance",
                           "get_overlay_target_rect", "get_game_overlay_stats"})
    EXPECT_TRUE(answering_records.contains(name)) << name;
  // These two answer the record's JSON value, keys sorted, as the last world in the settings and the
  // sign-in window's account do.
  for (const auto* name : {"get_last_world", "refresh_account_for_launch"})
    EXPECT_FALSE(answering_records.contains(name)) << name;
}

}  // namespace
