#pragma once
// The WebKitGTK back end: one GtkWindow with one web view per label, all on the GTK main thread.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "webhost/window_host.hpp"

namespace webhost::gtk {

class GtkHost;

// Whether the system has a GPU that the browser view can draw with (a DRM render node).
bool has_render_node();

struct Window final : HostWindow {
  GtkHost* host = nullptr;
  GtkWindow* window = nullptr;
  WebKitWebView* view = nullptr;
  // A frameless window may draw its own shadow, in a see-through margin around the view that the
  // compositor shows; `shadow` is that margin's width, `margin` the one it has now (none while maximised).
  int shadow = 0;
  int margin = 0;
  // The last press in the page, where a drag or resize starts from.
  struct Press {
    int button = 1;
    int x_root = 0;
    int y_root = 0;
    guint32 time = GDK_CURRENT_TIME;
  } last_press;
  // The files of the drag over the view, as the view fetched them, and where a drop fell before
  // they had come.
  struct Drag {
    GdkDragContext* context = nullptr;
    std::optional<std::vector<std::filesystem::path>> files;
    std::optional<std::pair<int, int>> dropped_at;
  } drag;

  // HostWindow
  bool shows_own_page() const override;
  void run_script(const std::string& script) override;
  bool is_visible() const override;
  void act(WindowAction action) override;
  Json state(WindowState state) const override;
  void resize(const Extent& size) override;
  void move_to(const Point& position) override;
};

class GtkHost final : public WindowHost {
 public:
  GtkHost(const AppConfig& config, const CommandTable& table, const HostCommands& host_commands);
  ~GtkHost() override;

  // Opens the configured windows, runs the setup hook and the loop; returns the exit code.
  int run(const SetupHook& setup);

  std::optional<std::filesystem::path> ask(const base::DialogRequest& request) override;

  Window* find(std::string_view label) { return static_cast<Window*>(find_window(label)); }

 private:
  void post(std::function<void()> work) override;
  base::Result<void> open_window(const WindowOptions& options) override;
  void quit_loop(int code) override;

  WebKitWebView* new_view(Window& window);
  void forget(GtkWidget* widget);
  void on_message(Window& window, std::string_view message);

  bool automated_ = false;

  friend struct Signals;
};

// The schemes of the application's pages and of local files, on the shared web context.
void register_schemes(WebKitWebContext* context, GtkHost& host);

// Shows a native file dialog, or a message box, without blocking the loop; `done` hears the choice,
// nullopt when cancelled (an agreed message or question is an empty path).
void show_file_dialog(GtkWindow* parent, const base::DialogRequest& request,
                      std::function<void(std::optional<std::filesystem::path>)> done);

// System-wide key grabs on the X11 root window.
class GlobalShortcuts final : public GlobalShortcutKeys {
 public:
  explicit GlobalShortcuts(Notify notify);
  ~GlobalShortcuts() override;

  base::Result<void> add(const Accelerator& accelerator, std::string text, std::string label) override;
  base::Result<void> remove(const Accelerator& accelerator) override;
  bool has(const Accelerator& accelerator) const override;

  struct Grab;

 private:
  static GdkFilterReturn filter(GdkXEvent* event, GdkEvent*, gpointer self);
  Notify notify_;
  std::map<std::string, std::unique_ptr<Grab>> grabs_;  // by canonical text
  bool filtering_ = false;
};

}  // namespace webhost::gtk
