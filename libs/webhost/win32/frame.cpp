// The frame of a window without the system's caption. Windows keeps the thick frame of such a
// window, so that it snaps, animates and resizes like any other; only the caption's band is given to
// the client area. Its left, right and bottom borders are invisible on current systems and stay where
// they are, as the resize handles; the top one is gone, so a thin band of the client area takes its part.

#include <dwmapi.h>
#include <shellapi.h>

#include <algorithm>

#include "host.hpp"

namespace webhost::win32 {

namespace {

// Windows 10 before its 1607 update has neither function, and a program that imported them would not
// start there at all; such a system gets the sizes of 96 DPI.
template <typename Function>
Function user_function(const char* name) {
  const auto user = GetModuleHandleW(L"user32.dll");
  // GetProcAddress gives every entry point one type; the way to the real one goes through a plain function pointer.
  return user ? reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(user, name))) : nullptr;
}

int dpi_of(HWND hwnd) {
  static const auto dpi_for_window = user_function<UINT(WINAPI*)(HWND)>("GetDpiForWindow");
  const UINT dpi = dpi_for_window ? dpi_for_window(hwnd) : 0;
  return dpi ? static_cast<int>(dpi) : USER_DEFAULT_SCREEN_DPI;
}

int metric_for_dpi(int index, int dpi) {
  static const auto metric_for = user_function<int(WINAPI*)(int, UINT)>("GetSystemMetricsForDpi");
  return metric_for ? metric_for(index, static_cast<UINT>(dpi)) : GetSystemMetrics(index);
}

// The edges of `monitor` that hold a taskbar which hides itself.
ScreenEdges hidden_bars_of(HMONITOR monitor) {
  MONITORINFO info{sizeof(info)};
  if (!GetMonitorInfoW(monitor, &info)) return {};
  ScreenEdges edges;
  const auto has_bar = [&](UINT edge) {
    APPBARDATA bar{};
    bar.cbSize = sizeof(bar);
    bar.uEdge = edge;
    bar.rc = info.rcMonitor;
    return SHAppBarMessage(ABM_GETAUTOHIDEBAREX, &bar) != 0;
  };
  edges.left = has_bar(ABE_LEFT);
  edges.top = has_bar(ABE_TOP);
  edges.right = has_bar(ABE_RIGHT);
  edges.bottom = has_bar(ABE_BOTTOM);
  return edges;
}

int resize_band(HWND hwnd) { return MulDiv(4, dpi_of(hwnd), USER_DEFAULT_SCREEN_DPI); }

bool resizes_by_band(HWND hwnd, const WindowOptions& options) {
  return is_frameless(options) && options.resizable && !IsZoomed(hwnd);
}

}  // namespace

double scale_of(HWND hwnd) { return dpi_of(hwnd) / static_cast<double>(USER_DEFAULT_SCREEN_DPI); }

bool is_frameless(const WindowOptions& options) { return !options.decorations; }

void apply_frame(HWND hwnd, const WindowOptions& options) {
  if (!is_frameless(options)) return;
  // A see-through window is glass all over, so that the page's clear background shows the desktop; any
  // other frameless window extends the frame by one pixel, which is what makes the compositor draw its
  // shadow.
  MARGINS margins{0, 0, 0, 0};
  if (options.transparent)
    margins = {-1, -1, -1, -1};
  else if (options.shadow)
    margins = {0, 0, 1, 0};
  DwmExtendFrameIntoClientArea(hwnd, &margins);
}

void remove_caption(HWND hwnd, NCCALCSIZE_PARAMS& sizes) {
  const LONG top = sizes.rgrc[0].top;
  DefWindowProcW(hwnd, WM_NCCALCSIZE, TRUE, reinterpret_cast<LPARAM>(&sizes));
  sizes.rgrc[0].top = top;
  // A maximised window lies partly off the screen by its frame's thickness; the client area keeps to it.
  if (IsZoomed(hwnd)) {
    const int frame = metric_for_dpi(SM_CYFRAME, dpi_of(hwnd)) + metric_for_dpi(SM_CXPADDEDBORDER, dpi_of(hwnd));
    sizes.rgrc[0].top += frame;
    sizes.rgrc[0] = leave_hidden_bars(sizes.rgrc[0], hidden_bars_of(MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST)));
  }
}

RECT leave_hidden_bars(RECT client, ScreenEdges bars) {
  // A window that covers the screen's edge to the last pixel takes the mouse there, and the bar never
  // shows again; two pixels stay free for it to come up in.
  constexpr int room = 2;
  if (bars.left) client.left += room;
  if (bars.top) client.top += room;
  if (bars.right) client.right -= room;
  if (bars.bottom) client.bottom -= room;
  return client;
}

LRESULT frame_hit_test(HWND hwnd, POINT screen_point, const WindowOptions& options) {
  const LRESULT standard = DefWindowProcW(hwnd, WM_NCHITTEST, 0, MAKELPARAM(screen_point.x, screen_point.y));
  if (standard != HTCLIENT || !resizes_by_band(hwnd, options)) return standard;
  POINT point = screen_point;
  ScreenToClient(hwnd, &point);
  RECT client{};
  GetClientRect(hwnd, &client);
  const int band = resize_band(hwnd);
  if (point.y >= band) return HTCLIENT;
  if (point.x < band) return HTTOPLEFT;
  if (point.x >= client.right - band) return HTTOPRIGHT;
  return HTTOP;
}

RECT view_bounds(HWND hwnd, const WindowOptions& options) {
  RECT client{};
  GetClientRect(hwnd, &client);
  // The view would take every press of the top band for itself.
  if (resizes_by_band(hwnd, options)) client.top = std::min(client.bottom, client.top + resize_band(hwnd));
  return client;
}

}  // namespace webhost::win32
