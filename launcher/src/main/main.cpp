// pellisar-launcher: the launcher's window program.

#include <cstdio>
#include <cstdlib>

#include "commands/commands.hpp"
#include "launcher_pages.hpp"
#include "main/app_context.hpp"
#include "main/startup.hpp"
#include "webhost/program.hpp"

int main() {
  const int code =
      webhost::run_window_program([] { return launcher::build_application_context(embedded::launcher_pages()); },
                                  commands::launcher_commands(), [](webhost::App&) { launcher::setup_app(); });
  // Detached tasks may still be running; the process ends without waiting for them or unwinding
  // the state they use.
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(code);
}
