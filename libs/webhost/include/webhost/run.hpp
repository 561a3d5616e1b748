#pragma once
// The window program: opens the configured windows and runs the event loop on the calling (main)
// thread until the program ends. Each system's back end implements it.

#include <functional>

#include "webhost/commands.hpp"
#include "webhost/config.hpp"

namespace webhost {

// Runs once, after the first configured window exists and before the first page command.
using SetupHook = std::function<void(App&)>;

// Returns the exit code: the one an exit request gave, or 0 when the last window closed.
int run_window_app(const AppConfig& config, const CommandTable& table, const SetupHook& setup,
                   const HostCommands& host_commands = {});

}  // namespace webhost
