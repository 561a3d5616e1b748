#include <ole2.h>

#include <cstdio>

#include "host.hpp"
#include "webhost/run.hpp"

namespace webhost {

namespace win32 {

int run_app(const AppConfig& config, const CommandTable& table, const SetupHook& setup,
            const HostCommands& host_commands, const ViewFactory& make_view) {
  // Sizes follow each monitor's DPI, the manifest's setting being the first choice.
  SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
  // The view, the file dialogs and dropped files all want a single-threaded apartment on this thread.
  OleInitialize(nullptr);
  int code = 101;
  {
    Win32Host host(config, table, host_commands, make_view);
    if (auto ran = host.run(setup))
      code = *ran;
    else
      std::fprintf(stderr, "%s: %s\n", config.run_failure_text.c_str(), ran.error().inner().c_str());
  }
  OleUninitialize();
  return code;
}

}  // namespace win32

int run_window_app(const AppConfig& config, const CommandTable& table, const SetupHook& setup,
                   const HostCommands& host_commands) {
  return win32::run_app(config, table, setup, host_commands, win32::create_browser_view);
}

}  // namespace webhost
