#pragma once
// What command bodies may ask of the host, whatever shows the pages (a real window or the headless
// program): events, dialogs, and the windows themselves for the window commands.

#include <string_view>

#include "base/host.hpp"

namespace webhost {

using base::Json;

enum class WindowAction { drag, minimize, maximize, unmaximize, close, show, hide, focus };

class App : public base::Events, public base::Dialogs {
 public:
  virtual bool has_window(std::string_view label) = 0;
  virtual void window_action(std::string_view label, WindowAction action) = 0;
  virtual bool is_maximized(std::string_view label) = 0;

  // Ends the event loop and the process with `code`.
  virtual void exit(int code) = 0;
};

}  // namespace webhost
