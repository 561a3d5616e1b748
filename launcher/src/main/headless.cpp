// pellisar-launcher-headless: the launcher's back end and command table without a window, for tests.

#include "webhost/headless.hpp"
#include "commands/commands.hpp"
#include "main/startup.hpp"

int main() {
  launcher::setup_app();
  return webhost::run_headless(commands::launcher_commands());
}
