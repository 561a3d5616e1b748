#pragma once
// The launcher's command table, one file per area.

#include "webhost/commands.hpp"

namespace commands {

void add_data_root_commands(webhost::CommandTable& table);
void add_settings_commands(webhost::CommandTable& table);
void add_background_commands(webhost::CommandTable& table);
void add_window_commands(webhost::CommandTable& table);
void add_instance_commands(webhost::CommandTable& table);
void add_instance_file_commands(webhost::CommandTable& table);
void add_world_commands(webhost::CommandTable& table);
void add_server_commands(webhost::CommandTable& table);
void add_java_commands(webhost::CommandTable& table);
void add_account_commands(webhost::CommandTable& table);
void add_news_commands(webhost::CommandTable& table);
void add_update_commands(webhost::CommandTable& table);
void add_mod_platform_commands(webhost::CommandTable& table);
void add_content_commands(webhost::CommandTable& table);
void add_game_install_commands(webhost::CommandTable& table);
void add_launch_commands(webhost::CommandTable& table);
void add_pack_commands(webhost::CommandTable& table);

// Every command of the launcher.
const webhost::CommandTable& launcher_commands();

}  // namespace commands
