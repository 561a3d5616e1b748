// pellisar-installer-headless: the installer's back end and command table without a window, for tests.

#include <cstdio>
#include <cstdlib>

#include "lib/commands.hpp"
#include "platform/arguments.hpp"
#include "webhost/headless.hpp"

int main(int argc, char** argv) {
  const auto state = installer::read_command_line(platform::program_arguments(argc, argv));
  // The window host answers the dialog plugin's commands; so does the program without a window.
  const int code = webhost::run_headless(installer::installer_commands(state), webhost::answer_dialog_command);
  // A run still going ends with the program, as it does when the window closes.
  std::fflush(stdout);
  std::_Exit(code);
}
