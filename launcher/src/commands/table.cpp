/*
 * Gathers the commands of all groups into the one table the launcher serves.
 */
#include "commands/commands.hpp"

namespace commands {

const webhost::CommandTable& launcher_commands() {
  // Built on the first call and shared by later ones; C++ makes that first build run once even
  // with several threads. Being const, it takes no commands afterwards, so a new group must be
  // added inside this lambda.
  static const webhost::CommandTable table = [] {
    webhost::CommandTable t;
    add_data_root_commands(t);
    add_settings_commands(t);
    add_background_commands(t);
    add_window_commands(t);
    add_instance_commands(t);
    add_instance_file_commands(t);
    add_world_commands(t);
    add_server_commands(t);
    add_java_commands(t);
    add_account_commands(t);
    add_news_commands(t);
    add_update_commands(t);
    add_mod_platform_commands(t);
    add_content_commands(t);
    add_game_install_commands(t);
    add_launch_commands(t);
    add_pack_commands(t);
    return t;
  }();
  return table;
}

}  // namespace commands
