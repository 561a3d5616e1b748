#pragma once
// The window program: opens the configured windows and runs the event loop on the calling (main)
// thread until the program ends. Each system's back end implements it.

#include <functional>
#include <string_view>

#include "webhost/commands.hpp"
#include "webhost/config.hpp"

namespace webhost {

// Runs once, after the first configured window exists and before the first page command.
using SetupHook = std::function<void(App&)>;

// Returns the exit code: the one an exit request gave, or 0 when the last window closed.
int run_window_app(const AppConfig& config, const CommandTable& table, const SetupHook& setup,
                   const HostCommands& host_commands = {});

// Tells why the window program cannot start, in one line on standard error. A program started from
// the desktop has no standard error to write to; there the line is shown in a message box instead, so
// that the user learns why no window opened.
void report_start_failure(std::string_view line);

}  // namespace webhost
