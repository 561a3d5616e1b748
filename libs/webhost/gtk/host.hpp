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

#include "webhost/backend.hpp"
#include "webhost/bridge.hpp"
#include "webhost/config.hpp"
#include "webhost/run.hpp"

namespace webhost::gtk {

class GlobalShortcuts;

// Runs `work` on the main thread: at once when called there, else queued to the main loop.
void on_main(std::function<void()> work);
bool on_main_thread();

class GtkHost;

struct Window {
  GtkHost* host = nullptr;
  std::string label;
  GtkWindow* window = nullptr;
  WebKitWebView* view = nullptr;
  std::string secret;
  // Opened on the application's pages: the top frame may not navigate elsewhere.
  bool stays_on_own_pages = false;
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

  bool shows_own_page() const;
};

class GtkHost final : public Backend {
 public:
  GtkHost(const AppConfig& config, const CommandTable& table, const HostCommands& host_commands);
  ~GtkHost() override;

  // Opens the configured windows, runs the setup hook and the loop; returns the exit code.
  int run(const SetupHook& setup);

  // App
  void emit_json(std::string_view event, std::string_view payload) override;
  std::optional<std::filesystem::path> ask(const base::DialogRequest& request) override;
  bool has_window(std::string_view label) override;
  void window_action(std::string_view label, WindowAction action) override;
  bool is_maximized(std::string_view label) override;
  void exit(int code) override;

  // Backend
  std::shared_ptr<Reply> reply_to(std::string_view label, const Json& id) override;
  void create_window(const WindowOptions& options) override;
  std::vector<std::string> window_labels() override;
  base::Result<Json> window_state(std::string_view label, WindowState state) override;
  base::Result<void> set_size(std::string_view label, const Extent& size) override;
  base::Result<void> set_position(std::string_view label, const Point& position) override;
  void emit_to(std::string_view label, std::string_view event, std::string_view payload) override;
  base::Result<void> register_shortcut(const Accelerator& accelerator, std::string text, std::string label) override;
  base::Result<void> unregister_shortcut(const Accelerator& accelerator) override;
  bool is_shortcut_registered(const Accelerator& accelerator) override;

  // Hands a message to the page of `label`, from any thread; dropped when that window shows no page of ours.
  void deliver(std::string_view label, std::string message);

  const AppConfig& config() const { return config_; }
  Window* find(std::string_view label);

 private:
  base::Result<void> open_window(const WindowOptions& options);
  WebKitWebView* new_view(Window& window);
  void forget(GtkWidget* widget);
  void end_when_no_window_shows();
  void on_message(Window& window, std::string_view message);

  const AppConfig& config_;
  const CommandTable& table_;
  const HostCommands& host_commands_;
  std::map<std::string, std::unique_ptr<Window>, std::less<>> windows_;
  std::unique_ptr<GlobalShortcuts> shortcuts_;
  int exit_code_ = 0;
  bool running_ = false;
  bool main_closed_ = false;
  bool automated_ = false;
  bool exit_requested_ = false;

  friend struct Signals;
};

// The schemes of the application's pages and of local files, on the shared web context.
void register_schemes(WebKitWebContext* context, GtkHost& host);

// Shows a native file dialog without blocking the loop; `done` hears the choice, nullopt when cancelled.
void show_file_dialog(GtkWindow* parent, const base::DialogRequest& request,
                      std::function<void(std::optional<std::filesystem::path>)> done);

// System-wide key grabs on the X11 root window.
class GlobalShortcuts {
 public:
  using Notify = std::function<void(const std::string& label, const std::string& text, ShortcutState state)>;
  explicit GlobalShortcuts(Notify notify);
  ~GlobalShortcuts();

  base::Result<void> add(const Accelerator& accelerator, std::string text, std::string label);
  base::Result<void> remove(const Accelerator& accelerator);
  bool has(const Accelerator& accelerator) const;

  struct Grab;

 private:
  static GdkFilterReturn filter(GdkXEvent* event, GdkEvent*, gpointer self);
  Notify notify_;
  std::map<std::string, std::unique_ptr<Grab>> grabs_;  // by canonical text
  bool filtering_ = false;
};

}  // namespace webhost::gtk
