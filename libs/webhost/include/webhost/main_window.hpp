#pragma once
// What the window commands of both programs do to their one main window: nothing while it is not
// open, and a close without it ends the program, as closing the last window would.

#include <string_view>

#include "webhost/app.hpp"

namespace webhost {

inline constexpr std::string_view main_window = "main";

inline void act_on_main_window(App& app, WindowAction action) {
  if (app.has_window(main_window)) app.window_action(main_window, action);
}

inline void close_main_window(App& app) {
  if (app.has_window(main_window))
    app.window_action(main_window, WindowAction::close);
  else
    app.exit(0);
}

}  // namespace webhost
