#pragma once
// What a window back end provides. The shared code above it reads the pages' messages, checks the
// permissions and runs the framework's own commands; a back end only moves text and drives windows.
// Every member is called on the main thread.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "webhost/accelerator.hpp"
#include "webhost/app.hpp"
#include "webhost/commands.hpp"
#include "webhost/permissions.hpp"
#include "webhost/window.hpp"

namespace webhost {

enum class WindowState {
  visible,
  maximized,
  minimized,
  focused,
  decorated,
  resizable,
  title,
  inner_size,
  outer_size,
  inner_position,
  outer_position,
  scale_factor,
};

class Backend : public App {
 public:
  // Answers the page in window `label` for the call `id`.
  virtual std::shared_ptr<Reply> reply_to(std::string_view label, const Json& id) = 0;

  // Opens a window; the pages hear whether it worked through the window-created or window-error event.
  virtual void create_window(const WindowOptions& options) = 0;
  virtual std::vector<std::string> window_labels() = 0;
  virtual base::Result<Json> window_state(std::string_view label, WindowState state) = 0;
  virtual base::Result<void> set_size(std::string_view label, const Extent& size) = 0;
  virtual base::Result<void> set_position(std::string_view label, const Point& position) = 0;

  // An event for one window only; `emit_json` sends to all of them.
  virtual void emit_to(std::string_view label, std::string_view event, std::string_view payload) = 0;

  // System-wide shortcuts; presses and releases go to the page of `label` as shortcut messages.
  virtual base::Result<void> register_shortcut(const Accelerator& accelerator, std::string text, std::string label) = 0;
  virtual base::Result<void> unregister_shortcut(const Accelerator& accelerator) = 0;
  virtual bool is_shortcut_registered(const Accelerator& accelerator) = 0;

  // The page of window `label` shows its top edge in `rgb` (0xRRGGBB) now; for a back end that paints
  // anything beside its views.
  virtual void page_color(std::string_view label, std::uint32_t rgb) {
    (void)label;
    (void)rgb;
  }
};

struct AppConfig;

// One page message, from the top frame of window `label`, whose document has `origin`.
void handle_page_message(std::string_view label, PageOrigin origin, std::string_view text, const AppConfig& config,
                         const CommandTable& table, const HostCommands& host_commands, Backend& backend);

}  // namespace webhost
