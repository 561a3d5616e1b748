// pellisar-launcher-headless: the launcher's back end and command table without a window, for tests.

#include <cstdio>
#include <cstdlib>

#include "commands/commands.hpp"
#include "main/startup.hpp"
#include "webhost/headless.hpp"

int main() {
  launcher::setup_app();
  const int code = webhost::run_headless(commands::launcher_commands());
  // A background task (the metadata refresh after a pack install) may still be running. Leaving
  // without the static destructors keeps it from meeting libraries that are already torn down; every
  // file it writes is replaced whole, so stopping it anywhere loses nothing.
  std::fflush(nullptr);
  std::_Exit(code);
}
