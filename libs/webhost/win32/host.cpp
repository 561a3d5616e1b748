/*
 * Runs the top-level windows of a web-page application: it creates them, pumps their messages and
 * ties each one to a browser view and to the host. A window carries its Window pointer in
 * GWLP_USERDATA from creation on, which lets window_procedure turn system messages into calls on
 * the view or the host. Traffic the other way comes in as view events on Window, several of which
 * depend on whether the page now shown is the application's own. Work that must wait for the
 * current handler to finish, or that comes from another thread, goes through queue_on_main to a
 * hidden window. The user data is cleared before a Window object goes away, so late messages fall
 * to the default procedure.
 */
#include "host.hpp"

#include <dwmapi.h>
#include <shellapi.h>
#include <shellscalingapi.h>
#include <windowsx.h>

#include <cstdio>
#include <future>

#include <fmt/format.h>

#include "platform/folders.hpp"
#include "platform/process.hpp"
#include "webhost/window_host.hpp"
#include "wide.hpp"

namespace webhost::win32 {

using platform::windows::to_utf8;
using platform::windows::to_wide;

namespace {

constexpr wchar_t window_class[] = L"PellisarWindow";
constexpr wchar_t queue_class[] = L"PellisarQueue";
// The message's lparam is a heap-allocated Work that belongs to whoever receives the message.
constexpr UINT run_work = WM_APP + 1;

using Work = std::function<void()>;

// Made by the Win32Host constructor. Because work is addressed to a window and not to the thread,
// a modal loop, such as a dialog's, dispatches it too.
HWND queue_window = nullptr;

LRESULT CALLBACK queue_procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message != run_work) return DefWindowProcW(hwnd, message, wparam, lparam);
  // Takes back the ownership that queue_on_main released into the message, so the work is freed
  // once it has run.
  std::unique_ptr<Work> work(reinterpret_cast<Work*>(lparam));
  (*work)();
  return 0;
}

// A text in the middle of the window, in the system's message font, light on a dark page and dark on a
// light one.
void paint_notice(HWND hwnd, const std::wstring& text, HBRUSH background, std::uint32_t rgb) {
  PAINTSTRUCT paint{};
  // BeginPaint also validates the update region; without it the system would go on sending
  // WM_PAINT.
  const HDC dc = BeginPaint(hwnd, &paint);
  RECT client{};
  GetClientRect(hwnd, &client);
  FillRect(dc, &client, background);
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof(metrics);
  SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0);
  // Enlarges the font by a third. The height keeps its sign, which for a negative value means
  // character height: -12 becomes -16.
  metrics.lfMessageFont.lfHeight = MulDiv(metrics.lfMessageFont.lfHeight, 4, 3);
  const HFONT font = CreateFontIndirectW(&metrics.lfMessageFont);
  const auto previous = SelectObject(dc, font);
  // Weighted brightness from 0 to 255. For 0x3366CC it is (51*299 + 102*587 + 204*114) / 1000 =
  // 98, below 128, so the text is light.
  const int lightness = (((rgb >> 16) & 0xFF) * 299 + ((rgb >> 8) & 0xFF) * 587 + (rgb & 0xFF) * 114) / 1000;
  SetTextColor(dc, lightness < 128 ? RGB(0xEE, 0xEE, 0xEE) : RGB(0x22, 0x22, 0x22));
  SetBkMode(dc, TRANSPARENT);
  RECT area = client;
  // Insets the text by an eighth of the width on each side: a client area 800 wide leaves 600 for
  // the lines.
  InflateRect(&area, -(client.right - client.left) / 8, 0);
  RECT measured = area;
  // DT_CALCRECT draws nothing; it only sets `measured` to the height the wrapped text needs. With
  // a client height of 600 and a text of 80, the area then moves down by 260.
  DrawTextW(dc, text.c_str(), -1, &measured, DT_CENTER | DT_WORDBREAK | DT_CALCRECT);
  OffsetRect(&area, 0, ((client.bottom - client.top) - (measured.bottom - measured.top)) / 2);
  DrawTextW(dc, text.c_str(), -1, &area, DT_CENTER | DT_WORDBREAK);
  // A font must not be deleted while it is selected into a device context, so the previous one
  // goes back first.
  SelectObject(dc, previous);
  DeleteObject(font);
  EndPaint(hwnd, &paint);
}

LRESULT CALLBACK window_procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  // WM_NCCREATE brings the pointer that open_window gave to CreateWindowExW; storing it here makes
  // it available to the rest of the creation messages.
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<CREATESTRUCTW*>(lparam);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* window = reinterpret_cast<Window*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  // Null for messages that come before WM_NCCREATE, such as WM_GETMINMAXINFO, and again once the
  // user data has been cleared on the way out.
  if (!window) return DefWindowProcW(hwnd, message, wparam, lparam);
  const auto& options = window->options;
  switch (message) {
    case WM_NCCALCSIZE:
      // Only with a true wparam does lparam point to NCCALCSIZE_PARAMS; otherwise it is a plain
      // RECT.
      if (wparam && is_frameless(options)) {
        remove_caption(hwnd, *reinterpret_cast<NCCALCSIZE_PARAMS*>(lparam));
        return 0;
      }
      break;
    case WM_NCHITTEST:
      // The macros keep the sign: a monitor left of or above the primary one has negative
      // coordinates, which LOWORD and HIWORD would turn into large positive ones.
      if (is_frameless(options)) return frame_hit_test(hwnd, {GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)}, options);
      break;
    case WM_ACTIVATE:
      apply_frame(hwnd, options);
      break;
    case WM_SIZE:
      // Creating the window already sends size and move messages, before open_window has stored a
      // view.
      if (window->view) {
        window->view->set_bounds(view_bounds(hwnd, options));
        // A view inside a minimised window hears of it from nobody else.
        window->view->set_visible(wparam != SIZE_MINIMIZED && IsWindowVisible(hwnd));
      }
      return 0;
    case WM_MOVE:
      if (window->view) window->view->parent_moved();
      return 0;
    case WM_ERASEBKGND:
      // The pages' background, so that no band of another colour shows before or above the view.
      if (!options.transparent) {
        RECT client{};
        GetClientRect(hwnd, &client);
        FillRect(reinterpret_cast<HDC>(wparam), &client, window->host->background());
        return 1;
      }
      break;
    case WM_PAINT:
      // With no notice the default procedure handles the message, which validates the region.
      if (!window->notice.empty()) {
        paint_notice(hwnd, window->notice, window->host->background(), window->host->page_rgb());
        return 0;
      }
      break;
    case WM_DPICHANGED: {
      // The system suggests the rectangle that keeps the window's logical size on the new monitor.
      const auto* suggested = reinterpret_cast<const RECT*>(lparam);
      SetWindowPos(hwnd, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                   suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
    case WM_SETFOCUS:
      // Keyboard input belongs to the page, so focus that lands on the frame is passed on.
      if (window->view) window->view->focus();
      return 0;
    case WM_DROPFILES:
      window->host->on_files_dropped(*window, reinterpret_cast<HDROP>(wparam));
      return 0;
    case WM_SHOWWINDOW:
      if (window->view) window->view->set_visible(wparam && !IsIconic(hwnd));
      // WM_SHOWWINDOW arrives before the visibility changes, so a check made now would still count
      // this window as showing. The lambda holds the host and not the window, which may be gone by
      // the time it runs.
      if (!wparam) queue_on_main([host = window->host] { host->end_when_no_window_shows(); });
      break;
    case WM_CLOSE:
      // The view first, while the window it lives in still stands.
      if (window->view) window->view->close();
      DestroyWindow(hwnd);
      return 0;
    case WM_DESTROY:
      // Reached by windows destroyed without WM_CLOSE, as on_view_failed does. On the WM_CLOSE
      // route this is a second call to close().
      if (window->view) window->view->close();
      break;
    case WM_NCDESTROY: {
      // Copied out first, because forget() may end the Window's life; neither `window` nor
      // `options` is touched after it.
      auto* host = window->host;
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
      host->forget(hwnd);
      return DefWindowProcW(hwnd, message, wparam, lparam);
    }
    default:
      break;
  }
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

void register_classes() {
  const auto instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW queue{};
  queue.cbSize = sizeof(queue);
  queue.lpfnWndProc = queue_procedure;
  queue.hInstance = instance;
  queue.lpszClassName = queue_class;
  RegisterClassExW(&queue);

  WNDCLASSEXW windows{};
  windows.cbSize = sizeof(windows);
  // Repaints the whole window on any change of size, which a centred notice needs: its old pixels
  // would otherwise stay in the wrong place.
  windows.style = CS_HREDRAW | CS_VREDRAW;
  windows.lpfnWndProc = window_procedure;
  windows.hInstance = instance;
  // The program's own icon resource; the system's when a build has none.
  windows.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(1));
  if (!windows.hIcon) windows.hIcon = LoadIconW(nullptr, IDI_APPLICATION);
  windows.hIconSm = windows.hIcon;
  windows.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  // The default erase uses this brush; it applies to transparent windows, as opaque ones are
  // filled in WM_ERASEBKGND.
  windows.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  windows.lpszClassName = window_class;
  RegisterClassExW(&windows);
}

struct Styles {
  DWORD style = 0;
  DWORD extended = 0;
};

Styles styles_for(const WindowOptions& options) {
  Styles out;
  // A frameless window keeps the caption and thick frame in its style, so that it snaps, animates and
  // resizes like any other; WM_NCCALCSIZE takes the caption away.
  out.style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
  if (!options.resizable) out.style &= ~(WS_THICKFRAME | WS_MAXIMIZEBOX);
  // Replaces the style outright, so it has to follow the `resizable` adjustment: a transparent
  // window without decorations has no thick frame whatever `resizable` says.
  if (options.transparent && !options.decorations) out.style = WS_POPUP | WS_CLIPCHILDREN;
  if (options.always_on_top) out.extended |= WS_EX_TOPMOST;
  if (options.skip_taskbar) out.extended |= WS_EX_TOOLWINDOW;
  // Clicks pass through to whatever lies beneath; such a window never takes the focus either.
  if (options.ignore_cursor_events) out.extended |= WS_EX_LAYERED | WS_EX_TRANSPARENT | WS_EX_NOACTIVATE;
  // Makes the system send WM_DROPFILES when files are dropped on the frame window itself.
  out.extended |= WS_EX_ACCEPTFILES;
  return out;
}

}  // namespace

// May be called from any thread; the work runs on the thread that made queue_window, and never
// inside this call, even when the caller is on that thread. If the message cannot be posted, the
// work is deleted without being run.
void queue_on_main(std::function<void()> work) {
  auto* posted = new Work(std::move(work));
  if (!PostMessageW(queue_window, run_work, 0, reinterpret_cast<LPARAM>(posted))) delete posted;
}

// Asks about the page shown at the moment of the call, so the answer changes as the view
// navigates. It is false until the view is ready.
bool Window::shows_own_page() const { return view_ready_ && view && is_own_page(view->current_url(), own_origin()); }

void Window::run_script(const std::string& script) { view->run_script(script); }

bool Window::is_visible() const { return IsWindowVisible(hwnd); }

void Window::act(WindowAction action) {
  switch (action) {
    case WindowAction::drag:
      // As a press on a caption would: the system moves the window until the button is released.
      ReleaseCapture();
      // The capture is released first, since a window holding it would keep the mouse input that
      // the system's move loop needs.
      PostMessageW(hwnd, WM_NCLBUTTONDOWN, HTCAPTION, 0);
      break;
    case WindowAction::minimize:
      ShowWindow(hwnd, SW_MINIMIZE);
      break;
    case WindowAction::maximize:
      ShowWindow(hwnd, SW_MAXIMIZE);
      break;
    case WindowAction::unmaximize:
      ShowWindow(hwnd, SW_RESTORE);
      break;
    case WindowAction::close:
      // Posted, not sent: the request may come from a page, and the view must not be torn down
      // beneath the call that is still handling it.
      PostMessageW(hwnd, WM_CLOSE, 0, 0);
      break;
    case WindowAction::show:
      ShowWindow(hwnd, SW_SHOW);
      break;
    case WindowAction::hide:
      ShowWindow(hwnd, SW_HIDE);
      break;
    case WindowAction::focus:
      // SetForegroundWindow alone does not restore a minimised window.
      if (IsIconic(hwnd)) ShowWindow(hwnd, SW_RESTORE);
      SetForegroundWindow(hwnd);
      break;
  }
}

Json Window::state(WindowState state) const {
  // Sizes and positions are given in the pixels Windows reports; a caller gets logical ones by
  // dividing by scale_factor.
  const auto size = [](const RECT& r) -> Json { return {{"width", r.right - r.left}, {"height", r.bottom - r.top}}; };
  switch (state) {
    case WindowState::visible:
      return IsWindowVisible(hwnd) != FALSE;
    case WindowState::maximized:
      return IsZoomed(hwnd) != FALSE;
    case WindowState::minimized:
      return IsIconic(hwnd) != FALSE;
    case WindowState::focused:
      return GetForegroundWindow() == hwnd;
    case WindowState::decorated:
      return options.decorations;
    case WindowState::resizable:
      return options.resizable;
    case WindowState::title: {
      // One more for the terminator, which GetWindowTextW writes but does not count: "Home" needs
      // a buffer of 5 and is then cut to 4.
      std::wstring title(static_cast<std::size_t>(GetWindowTextLengthW(hwnd)) + 1, L'\0');
      title.resize(static_cast<std::size_t>(GetWindowTextW(hwnd, title.data(), static_cast<int>(title.size()))));
      return to_utf8(title);
    }
    case WindowState::inner_size: {
      RECT client{};
      GetClientRect(hwnd, &client);
      return size(client);
    }
    case WindowState::outer_size: {
      RECT frame{};
      GetWindowRect(hwnd, &frame);
      return size(frame);
    }
    case WindowState::inner_position: {
      POINT origin{0, 0};
      ClientToScreen(hwnd, &origin);
      return Json{{"x", origin.x}, {"y", origin.y}};
    }
    case WindowState::outer_position: {
      RECT frame{};
      GetWindowRect(hwnd, &frame);
      return Json{{"x", frame.left}, {"y", frame.top}};
    }
    case WindowState::scale_factor:
      return scale_of(hwnd);
  }
  return nullptr;
}

void Window::resize(const Extent& size) {
  const double scale = scale_of(hwnd);
  // The size is the client area's; the frame around it, however thick, is added.
  RECT frame{}, client{};
  GetWindowRect(hwnd, &frame);
  GetClientRect(hwnd, &client);
  // A client rectangle starts at 0,0, so its right and bottom are its width and height. With a
  // frame 816 wide around a client area of 800, the extra is 16, and a request for 1000 logical
  // units at scale 1.5 sets an outer width of 1516.
  const int extra_width = (frame.right - frame.left) - client.right;
  const int extra_height = (frame.bottom - frame.top) - client.bottom;
  SetWindowPos(hwnd, nullptr, 0, 0, pixels_in(size.width, size.unit, PixelUnit::physical, scale) + extra_width,
               pixels_in(size.height, size.unit, PixelUnit::physical, scale) + extra_height,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Window::move_to(const Point& position) {
  const double scale = scale_of(hwnd);
  // Places the corner of the outer frame, so it pairs with outer_position and not with
  // inner_position.
  SetWindowPos(hwnd, nullptr, pixels_in(position.x, position.unit, PixelUnit::physical, scale),
               pixels_in(position.y, position.unit, PixelUnit::physical, scale), 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Window::view_ready() {
  // Uses `view` directly, so it must come after open_window has stored what the factory returned.
  // The view gets its bounds and visibility before the first navigation, so the page starts out at
  // its real size.
  view_ready_ = true;
  view->set_bounds(view_bounds(hwnd, options));
  view->set_visible(IsWindowVisible(hwnd) && !IsIconic(hwnd));
  // The window took the focus before its view existed; the keys go to the page from the start.
  if (GetForegroundWindow() == hwnd) view->focus();
  view->navigate(first_url);
}

void Window::view_failed(std::string why) { host->on_view_failed(*this, why); }

void Window::view_gave_up(std::string text) {
  std::fprintf(stderr, "[webhost] window %s: %s\n", label.c_str(), text.c_str());
  // A non-empty notice is what makes WM_PAINT draw the text; the invalidation brings that message
  // about.
  notice = to_wide(text);
  InvalidateRect(hwnd, nullptr, TRUE);
}

void Window::message(std::string_view source_url, bool from_top_frame, std::string_view text) {
  // The window's own secret, also placed in its bridge script, is part of the check. What goes on
  // to the host is the command this returns, not the raw text.
  const auto command = accepted_message(source_url, from_top_frame, text, secret);
  if (!command) {
    std::fprintf(stderr, "[webhost] window %s: dropped a message from outside the application's pages\n",
                 label.c_str());
    return;
  }
  host->on_message(*this, *command);
}

Navigation Window::navigation_starting(std::string_view url) {
  const auto verdict = top_frame_navigation(url, stays_on_own_pages);
  if (verdict == Navigation::refuse) {
    std::fprintf(stderr, "[webhost] window %s: refused to navigate to %.*s\n", label.c_str(),
                 static_cast<int>(url.size()), url.data());
    const Json payload = {{"label", label}, {"url", std::string(url)}};
    // Emitted after this handler has returned its verdict to the view. Label and payload are
    // copies, because `url` is only borrowed and the window may have closed by then; the window is
    // looked up by label instead.
    queue_on_main([host = host, label = label, payload = payload.dump()] {
      host->emit_to(label, navigation_refused_event, payload);
    });
  }
  return verdict;
}

void Window::new_window_requested(std::string_view url, bool user_gesture) {
  // No page opens windows of its own; links meant for the system go through the opener.
  const std::string address(url);
  // The current page must be the application's own, the request must stem from a user gesture, and
  // the configured permissions must allow the address. Otherwise the request is dropped without a
  // message.
  if (!shows_own_page() || !user_gesture || !host->config().permissions.opener_allows(address)) return;
  if (auto opened = platform::open_with_system(address); !opened)
    std::fprintf(stderr, "[webhost] could not open %s: %s\n", address.c_str(), opened.error().inner().c_str());
}

std::optional<WebResponse> Window::request(std::string_view url) {
  return answer_request(host->config(), url, shows_own_page());
}

bool Window::permission(PagePermission asked) { return permission_allowed(asked, shows_own_page()); }

void Window::loaded() { host->emit_json(window_loaded_event, Json{{"label", label}}.dump()); }

void Window::files_dropped(std::vector<std::filesystem::path> paths, POINT at) {
  host->on_files_dropped(*this, std::move(paths), at);
}

void Window::title_changed(std::string_view title) {
  // A window given no title shows its page's.
  if (options.title.empty() && !title.empty()) SetWindowTextW(hwnd, to_wide(title).c_str());
}

Win32Host::Win32Host(const AppConfig& config, const CommandTable& table, const HostCommands& host_commands,
                     ViewFactory make_view)
    : WindowHost(config, table, host_commands), make_view_(std::move(make_view)), page_rgb_(config.page_background) {
  register_classes();
  // The classes must be registered by now. HWND_MESSAGE makes a window that is never shown, and
  // its queue is that of the constructing thread, so the host has to be built on the thread that
  // will run the loop.
  queue_window =
      CreateWindowExW(0, queue_class, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, GetModuleHandleW(nullptr), nullptr);
  shortcuts_ = std::make_unique<GlobalShortcuts>(shortcut_notice());
}

Win32Host::~Win32Host() {
  running_ = false;
  shortcuts_.reset();
  for (auto& [label, entry] : windows_) {
    auto& window = static_cast<Window&>(*entry);
    // Detached before it is destroyed: otherwise WM_NCDESTROY would call forget(), which may
    // remove entries from windows_ while this loop walks it.
    SetWindowLongPtrW(window.hwnd, GWLP_USERDATA, 0);
    window.view.reset();
    DestroyWindow(window.hwnd);
  }
  windows_.clear();
  if (background_) DeleteObject(background_);
}

base::Result<int> Win32Host::run(const SetupHook& setup) {
  // A start that succeeds but gives false means there is no loop to run, and the exit code already
  // set is returned.
  if (!TRY(start(setup))) return exit_code_;
  running_ = true;
  MSG message;
  // GetMessageW gives 0 for WM_QUIT and -1 for an error, so testing for non-zero would keep
  // looping on errors.
  while (running_ && GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  running_ = false;
  // Set by on_view_failed when the main window lost its view; it takes precedence over the exit
  // code.
  if (!failure_.empty()) return base::fail(base::Error::message(failure_));
  return exit_code_;
}

// Builds the Window completely, then the native window, then the view, and only then enters it in
// windows_. A failure on the way leaves no entry behind.
base::Result<void> Win32Host::open_window(const WindowOptions& options) {
  TRY_VOID(refuse_taken_label(options.label));
  const auto address = resolve_page_address(options.url, own_origin());
  auto window = std::make_unique<Window>();
  window->host = this;
  window->label = options.label;
  window->options = options;
  // A new secret for each window, so one window's messages do not pass the check of another.
  window->secret = new_secret();
  window->stays_on_own_pages = address.own_page;
  window->first_url = address.url;

  // Logical sizes become physical ones at the DPI of the monitor the window opens on.
  POINT anchor{options.x ? static_cast<LONG>(*options.x) : 0, options.y ? static_cast<LONG>(*options.y) : 0};
  const auto monitor = MonitorFromPoint(anchor, MONITOR_DEFAULTTOPRIMARY);
  UINT dpi_x = USER_DEFAULT_SCREEN_DPI, dpi_y = USER_DEFAULT_SCREEN_DPI;
  GetDpiForMonitor(monitor, MDT_EFFECTIVE_DPI, &dpi_x, &dpi_y);
  // A monitor at 144 DPI gives 144 / 96 = 1.5, so 800 logical units become 1200 pixels.
  const auto placed = placement_in(options, PixelUnit::physical, dpi_x / static_cast<double>(USER_DEFAULT_SCREEN_DPI));
  const auto styles = styles_for(options);
  RECT frame{0, 0, placed.width, placed.height};
  // Grows the wanted client size to the outer size. The left and top edges become negative, hence
  // the subtraction below: -8 to 808 is a width of 816. Without decorations the requested size is
  // the whole window's.
  if (options.decorations) AdjustWindowRectEx(&frame, styles.style, FALSE, styles.extended);
  int x = CW_USEDEFAULT, y = CW_USEDEFAULT;
  const int width = frame.right - frame.left, height = frame.bottom - frame.top;
  // A position needs both coordinates; with just one, the window is centred if asked, or else
  // placed by the system. Centring uses the work area, which leaves out the taskbar: 800 in a work
  // area from 0 to 1920 starts at 560.
  if (placed.x && placed.y) {
    x = *placed.x;
    y = *placed.y;
  } else if (options.center) {
    MONITORINFO info{sizeof(info)};
    GetMonitorInfoW(monitor, &info);
    x = info.rcWork.left + (info.rcWork.right - info.rcWork.left - width) / 2;
    y = info.rcWork.top + (info.rcWork.bottom - info.rcWork.top - height) / 2;
  }
  // Messages reach window_procedure before this call returns, so host and options must already be
  // filled in.
  window->hwnd = CreateWindowExW(styles.extended, window_class, to_wide(options.title).c_str(), styles.style, x, y,
                                 width, height, nullptr, nullptr, GetModuleHandleW(nullptr), window.get());
  if (!window->hwnd)
    return base::fail(base::Error::message(fmt::format("the window `{}` could not be made: {}", options.label,
                                                       platform::windows::error_text(GetLastError()))));
  // A layered window does not appear until its attributes are set; 255 keeps it fully opaque.
  if (options.ignore_cursor_events) SetLayeredWindowAttributes(window->hwnd, 0, 255, LWA_ALPHA);
  apply_frame(window->hwnd, options);
  // The frame change takes effect at once, before the first paint.
  SetWindowPos(window->hwnd, nullptr, 0, 0, 0, 0, SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER);

  ViewSetup setup;
  // A JavaScript expression: the outer function runs at once and keeps the channel object, leaving
  // a function that takes only the text.
  const auto send = std::string("((channel) => (text) => channel.postMessage(text))(window.chrome.webview)");
  setup.bridge_script =
      bridge_script({window->secret, send, asset_base(), window->label, own_origin(), config_.page_addresses});
  setup.answered_origins = answered_origins();
  // Falls back to the program's own folder when the system gives no local data folder.
  setup.data_folder = view_data_folder(
      platform::local_data_folder().value_or(platform::executable_path().parent_path()), config_.identifier);
  setup.background = page_rgb_;
  setup.transparent = options.transparent;
  // A window that starts on an address outside the application's pages asks for a view that leaves
  // no data behind.
  setup.keeps_no_data = !address.own_page;
  // With no buffer the call returns the length needed, terminator included, so the variable's
  // presence is what counts: a value of 0 turns the tools on as well.
  setup.devtools = GetEnvironmentVariableW(L"PELLISAR_DEVTOOLS", nullptr, 0) > 0;
  // Stays usable after `window` has been moved into the map, which owns the object from then on.
  auto* raw = window.get();
  auto view = make_view_(window->hwnd, setup, *raw);
  if (!view) {
    // This window is not in windows_; left attached, its destruction would reach forget(), which
    // would find no entry and go on to check whether the program should end.
    SetWindowLongPtrW(window->hwnd, GWLP_USERDATA, 0);
    DestroyWindow(window->hwnd);
    return base::fail(view.error());
  }
  window->view = std::move(*view);

  windows_.emplace(options.label, std::move(window));
  // Maximising takes precedence over `focus`, and SW_SHOWMAXIMIZED activates the window by itself.
  const int show = options.maximized ? SW_SHOWMAXIMIZED : (options.focus ? SW_SHOW : SW_SHOWNOACTIVATE);
  if (options.visible) ShowWindow(raw->hwnd, show);
  if (options.visible && options.focus && !options.ignore_cursor_events) SetForegroundWindow(raw->hwnd);
  return {};
}

void Win32Host::on_view_failed(Window& window, const std::string& why) {
  std::fprintf(stderr, "[webhost] window %s: the browser view failed: %s\n", window.label.c_str(), why.c_str());
  // Without the main window's view there is nothing to show.
  if (window.label == "main" && running_) {
    failure_ = why;
    running_ = false;
    PostQuitMessage(101);
    return;
  }
  const Json payload = {{"label", window.label}, {"error", why}};
  // The event goes out while the window still exists. DestroyWindow leads to forget(), so `window`
  // must not be used after it.
  emit_json(window_error_event, payload.dump());
  DestroyWindow(window.hwnd);
}

void Win32Host::forget(HWND hwnd) {
  // The label is passed on as a copy, because the key belongs to the entry being removed, and the
  // loop is left at once, since its iterator may no longer be valid.
  for (const auto& [label, window] : windows_)
    if (static_cast<Window&>(*window).hwnd == hwnd) return remove_window(std::string(label));
  end_when_no_window_shows();
}

std::vector<std::filesystem::path> dropped_paths(HDROP drop) {
  std::vector<std::filesystem::path> paths;
  // The index 0xFFFFFFFF asks for the number of files instead of a name.
  const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
  for (UINT i = 0; i < count; ++i) {
    // The length comes without the terminator, so the buffer has one more and is then cut to the
    // characters written.
    std::wstring name(DragQueryFileW(drop, i, nullptr, 0) + 1, L'\0');
    name.resize(DragQueryFileW(drop, i, name.data(), static_cast<UINT>(name.size())));
    paths.emplace_back(name);
  }
  return paths;
}

void Win32Host::on_files_dropped(Window& window, HDROP drop) {
  // Names and drop point must both be read before DragFinish, which frees the memory behind the
  // handle.
  auto paths = dropped_paths(drop);
  POINT at{};
  DragQueryPoint(drop, &at);
  DragFinish(drop);
  on_files_dropped(window, std::move(paths), at);
}

void Win32Host::on_files_dropped(Window& window, std::vector<std::filesystem::path> paths, POINT at) {
  // Files dropped while another site's page is showing are ignored, so their paths are not told to
  // it.
  if (!window.shows_own_page() || paths.empty()) return;
  emit_to(window.label, drag_drop_event, dropped_files_payload(paths, at.x, at.y).dump());
}

HBRUSH Win32Host::background() {
  // Made on first use and kept until the colour changes; the host owns the brush, so callers must
  // not delete it. RGB() swaps the order of the bytes: 0x112233 becomes the COLORREF 0x332211.
  if (!background_)
    background_ = CreateSolidBrush(RGB((page_rgb_ >> 16) & 0xFF, (page_rgb_ >> 8) & 0xFF, page_rgb_ & 0xFF));
  return background_;
}

// The pages share one theme: every window follows the page that told it.
void Win32Host::page_color(std::string_view, std::uint32_t rgb) {
  if (rgb == page_rgb_) return;
  page_rgb_ = rgb;
  // Discarding the brush is enough: the next erase or paint calls background(), which makes one in
  // the new colour.
  if (background_) DeleteObject(background_);
  background_ = nullptr;
  for (auto& [label, entry] : windows_) {
    auto& window = static_cast<Window&>(*entry);
    if (window.options.transparent) continue;
    if (window.view) window.view->set_background(rgb);
    InvalidateRect(window.hwnd, nullptr, TRUE);
  }
}

std::optional<std::filesystem::path> Win32Host::ask(const base::DialogRequest& request) {
  // A synchronous command asks on the main thread, where the modal dialog runs its own loop.
  if (is_main_thread()) {
    auto* main = find("main");
    return show_file_dialog(main ? main->hwnd : nullptr, request);
  }
  // Shared because std::function needs a copyable callable and a promise can only be moved.
  // `request` may be captured by reference, as this thread waits in get() until the main thread
  // has answered.
  auto chosen = std::make_shared<std::promise<std::optional<std::filesystem::path>>>();
  auto result = chosen->get_future();
  on_main([this, chosen, &request] {
    auto* main = find("main");
    chosen->set_value(show_file_dialog(main ? main->hwnd : nullptr, request));
  });
  return result.get();
}

}  // namespace webhost::win32
