#include "commands/commands.hpp"

namespace commands {

const webhost::CommandTable& launcher_commands() {
  static const webhost::CommandTable table = [] {
    webhost::CommandTable t;
    add_data_root_commands(t);
    add_settings_commands(t);
    add_background_commands(t);
    add_window_commands(t);
    add_account_commands(t);
    return t;
  }();
  return table;
}

}  // namespace commands
