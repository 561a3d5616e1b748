#pragma once
// The launcher's command table, one file per area.

#include "webhost/commands.hpp"

namespace commands {

void add_data_root_commands(webhost::CommandTable& table);
void add_settings_commands(webhost::CommandTable& table);
void add_background_commands(webhost::CommandTable& table);
void add_window_commands(webhost::CommandTable& table);
void add_account_commands(webhost::CommandTable& table);

// Every command of the launcher.
const webhost::CommandTable& launcher_commands();

}  // namespace commands
