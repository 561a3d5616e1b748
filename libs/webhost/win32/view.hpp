#pragma once
// The browser view inside a Win32 window. The view only moves text, requests and notices between the
// browser and the host; every decision is the host's (webhost/view_rules.hpp), so that the one file
// that speaks to the browser's own interfaces holds no logic of its own.

#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"
#include "webhost/commands.hpp"
#include "webhost/run.hpp"
#include "webhost/view_rules.hpp"

namespace webhost::win32 {

// What the view tells its host. All of it arrives on the main thread.
class ViewEvents {
 public:
  virtual ~ViewEvents() = default;
  // The view exists and takes navigations; before that, the host holds them back.
  virtual void view_ready() = 0;
  virtual void view_failed(std::string why) = 0;
  // The view's processes kept ending, and it is made again no more: the window shows `notice` where the
  // page was, until it is closed.
  virtual void view_gave_up(std::string notice) = 0;
  virtual void message(std::string_view source_url, bool from_top_frame, std::string_view text) = 0;
  // A top-frame navigation about to start; refused ones never commit.
  virtual Navigation navigation_starting(std::string_view url) = 0;
  // A page asked for a window of its own (a link with a target, window.open); the view opens none.
  virtual void new_window_requested(std::string_view url, bool user_gesture) = 0;
  // Requests under the origins of ViewSetup::answered_origins.
  virtual std::optional<WebResponse> request(std::string_view url) = 0;
  virtual bool permission(PagePermission permission) = 0;
  virtual void loaded() = 0;
  virtual void title_changed(std::string_view title) = 0;
  // Files dropped on the view, with the point in the parent window's client area.
  virtual void files_dropped(std::vector<std::filesystem::path> paths, POINT at) = 0;
};

// The paths of the files in a drop.
std::vector<std::filesystem::path> dropped_paths(HDROP drop);

// Where to get the browser view's runtime, named wherever a program says that it is missing.
inline constexpr std::string_view runtime_download_page = "https://developer.microsoft.com/microsoft-edge/webview2/";

struct ViewSetup {
  std::string bridge_script;  // runs at the start of every top-frame document
  std::vector<std::string> answered_origins;
  std::filesystem::path data_folder;
  // Shown before the first page paints and between pages; 0xRRGGBB.
  std::uint32_t background = 0;
  bool transparent = false;
  bool devtools = false;
  // A window on an outside page (the sign-in) keeps no cookies, cache or storage on disk: what such a
  // page leaves behind, an address with an authorization code among it, must not outlive the window.
  bool keeps_no_data = false;
};

class BrowserView {
 public:
  virtual ~BrowserView() = default;
  virtual void navigate(const std::string& url) = 0;
  virtual void run_script(const std::string& script) = 0;
  // The address of the top frame's document, empty before the first one.
  virtual std::string current_url() = 0;
  virtual void set_bounds(const RECT& bounds) = 0;
  virtual void focus() = 0;
  // A minimised or hidden window's view stops rendering, and its page hears that it is hidden.
  virtual void set_visible(bool visible) = 0;
  // The view places its pop-ups (lists, pickers) from where the window was when it last heard.
  virtual void parent_moved() = 0;
  // What the view shows before a page paints and between pages, as the page's colour changes; 0xRRGGBB.
  virtual void set_background(std::uint32_t rgb) = 0;
  // Ends the view while its window still stands; later calls do nothing, and nothing more is heard.
  virtual void close() = 0;
};

using ViewFactory =
    std::function<base::Result<std::unique_ptr<BrowserView>>(HWND parent, const ViewSetup& setup, ViewEvents& events)>;

// The system's browser view, or the failure that says this build has none.
base::Result<std::unique_ptr<BrowserView>> create_browser_view(HWND parent, const ViewSetup& setup, ViewEvents& events);
// The same through a loader already loaded. The tests give theirs, a stand-in runtime; the programs have no
// way to name another, so no stray environment can make them load a library of someone else's.
base::Result<std::unique_ptr<BrowserView>> create_browser_view_with(HMODULE loader, HWND parent, const ViewSetup& setup,
                                                                    ViewEvents& events);

// The window program with a view of the caller's making; run_window_app passes the system's.
int run_app(const AppConfig& config, const CommandTable& table, const SetupHook& setup,
            const HostCommands& host_commands, const ViewFactory& make_view);

}  // namespace webhost::win32
