// pellisar-overlay-test-host: the launcher's window program with its real pages, and one game
// running from the start: a stand-in program with a window, taken into the table of running games
// as a launch would. The overlay's window test drives its pages.
//
// PELLISAR_TEST_GAME names the stand-in and its arguments, separated by blanks. The program's pid
// is written to the file PELLISAR_TEST_PID, the game's to PELLISAR_TEST_GAME_PID, and the
// program's exit code to PELLISAR_TEST_EXIT once its loop has ended.

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "commands/commands.hpp"
#include "core/game/launch/sessions.hpp"
#include "launcher_pages.hpp"
#include "main/app_context.hpp"
#include "platform/files.hpp"
#include "platform/system.hpp"
#include "webhost/program.hpp"

namespace {

namespace launch = core::game::launch;

std::string setting(const char* name) { return platform::environment(name).value_or(""); }

void write_file(const std::string& path, const std::string& text) {
  if (path.empty()) return;
  std::ofstream(path + ".part") << text << '\n';
  std::rename((path + ".part").c_str(), path.c_str());
}

void start_stand_in_game(webhost::App& app) {
  std::istringstream words(setting("PELLISAR_TEST_GAME"));
  std::string program;
  std::vector<std::string> arguments;
  words >> program;
  for (std::string word; words >> word;) arguments.push_back(word);
  auto reservation = launch::reserve_session("stand-in");
  auto child = platform::start_child(program, arguments, {});
  if (!reservation || !child) {
    std::fprintf(stderr, "the stand-in game did not start\n");
    std::_Exit(3);
  }
  write_file(setting("PELLISAR_TEST_GAME_PID"), std::to_string(child->pid));
  launch::run_session(app, std::move(*reservation), std::move(*child), {});
}

}  // namespace

int main() {
  write_file(setting("PELLISAR_TEST_PID"), std::to_string(platform::process_id()));
  const int code =
      webhost::run_window_program([] { return launcher::build_application_context(embedded::launcher_pages()); },
                                  commands::launcher_commands(), start_stand_in_game);
  write_file(setting("PELLISAR_TEST_EXIT"), std::to_string(code));
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(code);
}
