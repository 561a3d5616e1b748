#include "commands/commands.hpp"
#include "platform/system.hpp"

namespace commands {

namespace {

using webhost::App;
using webhost::WindowAction;

constexpr std::string_view main_window = "main";

void act(App& app, WindowAction action) {
  if (app.has_window(main_window)) app.window_action(main_window, action);
}

void window_drag(App& app) { act(app, WindowAction::drag); }
void window_minimize(App& app) { act(app, WindowAction::minimize); }

void window_maximize(App& app) {
  act(app, app.is_maximized(main_window) ? WindowAction::unmaximize : WindowAction::maximize);
}

void window_close(App& app) {
  if (app.has_window(main_window))
    app.window_action(main_window, WindowAction::close);
  else
    app.exit(0);
}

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
