#pragma once
// The Win32 back end: one top-level window per label, each holding one browser view, all on the
// thread that runs the message loop.

#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "view.hpp"
#include "webhost/window_host.hpp"

namespace webhost::win32 {

class Win32Host;

// Runs `work` at the loop's next turn, after the message being handled now.
void queue_on_main(std::function<void()> work);

struct Window final : HostWindow, ViewEvents {
  Win32Host* host = nullptr;
  HWND hwnd = nullptr;
  std::unique_ptr<BrowserView> view;
  bool view_ready_ = false;
  std::string first_url;  // loaded once the view is ready
  std::wstring notice;    // painted in the view's place once the view gave up
  WindowOptions options;

  // HostWindow
  bool shows_own_page() const override;
  void run_script(const std::string& script) override;
  bool is_visible() const override;
  void act(WindowAction action) override;
  Json state(WindowState state) const override;
  void resize(const Extent& size) override;
  void move_to(const Point& position) override;

  // ViewEvents
  void view_ready() override;
  void view_failed(std::string why) override;
  void view_gave_up(std::string notice) override;
  void message(std::string_view source_url, bool from_top_frame, std::string_view text) override;
  Navigation navigation_starting(std::string_view url) override;
  void new_window_requested(std::string_view url, bool user_gesture) override;
  std::optional<WebResponse> request(std::string_view url) override;
  bool permission(PagePermission permission) override;
  void loaded() override;
  void title_changed(std::string_view title) override;
  void files_dropped(std::vector<std::filesystem::path> paths, POINT at) override;
};

class Win32Host final : public WindowHost {
 public:
  Win32Host(const AppConfig& config, const CommandTable& table, const HostCommands& host_commands,
            ViewFactory make_view);
  ~Win32Host() override;

  // Opens the configured windows, runs the setup hook and the loop. Fails when a configured window, or
  // its view, cannot be made; otherwise gives the exit code.
  base::Result<int> run(const SetupHook& setup);

  std::optional<std::filesystem::path> ask(const base::DialogRequest& request) override;

  Window* find(std::string_view label) { return static_cast<Window*>(find_window(label)); }

  // From the window procedure and the view.
  void on_message(Window& window, std::string_view text) { on_page_message(window, text); }
  void on_files_dropped(Window& window, HDROP drop);
  void on_files_dropped(Window& window, std::vector<std::filesystem::path> paths, POINT at);
  // What an opaque window paints where its view is not (yet), the band along its top included: the
  // pages' background, then the colour their top edge tells.
  HBRUSH background();
  std::uint32_t page_rgb() const { return page_rgb_; }
  void page_color(std::string_view label, std::uint32_t rgb) override;
  void on_view_failed(Window& window, const std::string& why);
  void forget(HWND hwnd);
  using WindowHost::end_when_no_window_shows;

 private:
  void post(std::function<void()> work) override { queue_on_main(std::move(work)); }
  base::Result<void> open_window(const WindowOptions& options) override;
  void quit_loop(int code) override { PostQuitMessage(code); }

  ViewFactory make_view_;
  std::string failure_;  // a configured window's view that failed before the loop ended
  std::uint32_t page_rgb_ = 0;
  HBRUSH background_ = nullptr;
};

// The frameless window: no caption, the system's resize borders kept where they are invisible, and
// the shadow of the desktop compositor. Sizes scale with the monitor's DPI.
double scale_of(HWND hwnd);
void apply_frame(HWND hwnd, const WindowOptions& options);
bool is_frameless(const WindowOptions& options);
// WM_NCCALCSIZE of a frameless window: the client area takes the caption's place.
void remove_caption(HWND hwnd, NCCALCSIZE_PARAMS& sizes);
// The screen's edges that hold a taskbar which hides itself.
struct ScreenEdges {
  bool left = false, top = false, right = false, bottom = false;
};
// A maximised frameless window's client area, less the strip on each edge where such a bar comes up.
RECT leave_hidden_bars(RECT client, ScreenEdges bars);
// WM_NCHITTEST of a frameless window: the resize edges along its top, where no border is left.
LRESULT frame_hit_test(HWND hwnd, POINT screen_point, const WindowOptions& options);
// Where the view sits in the client area: all of it, but the band along the top edge of a frameless
// resizable window, which is left to the resize.
RECT view_bounds(HWND hwnd, const WindowOptions& options);

// Shows a native file dialog or message box, modal to `parent`, on the main thread; nullopt when
// cancelled (an agreed message or question is an empty path).
std::optional<std::filesystem::path> show_file_dialog(HWND parent, const base::DialogRequest& request);

// System-wide hotkeys. A hotkey's press comes as WM_HOTKEY; its release is seen by a low-level
// keyboard hook that exists only while one of them is held.
class GlobalShortcuts final : public GlobalShortcutKeys {
 public:
  explicit GlobalShortcuts(Notify notify);
  ~GlobalShortcuts() override;

  base::Result<void> add(const Accelerator& accelerator, std::string text, std::string label) override;
  base::Result<void> remove(const Accelerator& accelerator) override;
  bool has(const Accelerator& accelerator) const override;

  struct Hotkey;
  void pressed(int id);
  void released(unsigned virtual_key);

 private:
  Notify notify_;
  HWND sink_ = nullptr;                                     // a message-only window that receives WM_HOTKEY
  std::map<std::string, std::unique_ptr<Hotkey>> hotkeys_;  // by canonical text
  int next_id_ = 1;
};

// The virtual key of an accelerator's key name, 0 for a name Windows has no key for.
unsigned virtual_key_for(std::string_view key);

}  // namespace webhost::win32
