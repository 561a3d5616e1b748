// pellisar-installer: the installer's window program.

#include <cstdio>
#include <cstdlib>

#include "installer_pages.hpp"
#include "lib/app_context.hpp"
#include "lib/commands.hpp"
#include "platform/arguments.hpp"
#include "webhost/program.hpp"

int main(int argc, char** argv) {
  const auto state = installer::read_command_line(platform::program_arguments(argc, argv));
  const int code =
      webhost::run_window_program([] { return installer::build_application_context(embedded::installer_pages()); },
                                  installer::installer_commands(state));
  // A run still going ends with the program, wherever it stands.
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(code);
}
