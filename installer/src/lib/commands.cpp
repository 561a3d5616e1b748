#include "lib/commands.hpp"

#include "base/paths.hpp"
#include "installer/disk_space.hpp"
#include "installer/names.hpp"
#include "lib/runs.hpp"
#include "platform/process.hpp"
#include "webhost/main_window.hpp"

namespace installer {

namespace {

using webhost::App;
using webhost::WindowAction;

// Starts the installed launcher on its own, if it is there, with the installer's own environment and
// working folder; the installer may end right after.
void launch_app(const std::string& install_path) {
  const auto launcher = base::to_path(install_path) / base::to_path(launcher_file());
  std::error_code error;
  if (!std::filesystem::exists(launcher, error)) return;
  (void)platform::start_program(launcher, {}, {.detached = true});
}

}  // namespace

webhost::CommandTable installer_commands(const AppState& state) {
  webhost::CommandTable table;
  table.sync("get_mode", [&state] { return std::string(state.mode == Mode::uninstall ? "uninstall" : "install"); });
  table.sync("get_default_path", default_install_path);
  table.sync(
      "validate_path", [](const std::string& path) { return is_usable_install_path(path); }, "path");
  table.sync(
      "check_disk_space", [&state](const std::string& path) { return check_disk_space(path, state.payload); },
      "installPath");
  table.sync(
      "run_install",
      [&state](std::string path, App& app) { return start_install(app, std::move(path), state.payload); },
      "installPath");
  table.sync("run_uninstall", [](App& app) { return start_uninstall(app); });
  table.sync("launch_app", launch_app, "installPath");
  table.sync("exit_app", [](App& app) { app.exit(0); });
  table.sync("drag_window", [](App& app) { webhost::act_on_main_window(app, WindowAction::drag); });
  table.sync("minimize_window", [](App& app) { webhost::act_on_main_window(app, WindowAction::minimize); });
  table.sync("close_window", webhost::close_main_window);
  return table;
}

}  // namespace installer
