#include "commands/commands.hpp"
#include "platform/system.hpp"
#include "webhost/main_window.hpp"

namespace commands {

namespace {

using webhost::App;
using webhost::main_window;
using webhost::WindowAction;

void window_drag(App& app) { webhost::act_on_main_window(app, WindowAction::drag); }
void window_minimize(App& app) { webhost::act_on_main_window(app, WindowAction::minimize); }

void window_maximize(App& app) {
  webhost::act_on_main_window(app, app.is_maximized(main_window) ? WindowAction::unmaximize : WindowAction::maximize);
}

void window_close(App& app) { webhost::close_main_window(app); }

bool window_is_maximized(App& app) { return app.has_window(main_window) && app.is_maximized(main_window); }

std::uint64_t get_system_ram() { return platform::total_memory_bytes().value_or(0) >> 20; }

std::string runtime_os() { return std::string(platform::system_name()); }

}  // namespace

void add_window_commands(webhost::CommandTable& table) {
  table.sync("window_drag", window_drag);
  table.sync("window_minimize", window_minimize);
  table.sync("window_maximize", window_maximize);
  table.sync("window_close", window_close);
  table.sync("window_is_maximized", window_is_maximized);
  table.sync("get_system_ram", get_system_ram);
  table.sync("runtime_os", runtime_os);
}

}  // namespace commands
