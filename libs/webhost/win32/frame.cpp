// The frame of a window without the system's caption. Windows keeps the thick frame of such a
// window, so that it snaps, animates and resizes like any other; only the caption's band is given to
// the client area. Its left, right and bottom borders are invisible on current systems and stay where
// they are, as the resize handles; the top one is gone, so a thin band of the client area takes its part.

#include <dwmapi.h>

#include <algorithm>

#include "host.hpp"

namespace webhost::win32 {

namespace {

int dpi_of(HWND hwnd) {
  const UINT dpi = GetDpiForWindow(hwnd);
  return dpi ? static_cast<int>(dpi) : USER_DEFAULT_SCREEN_DPI;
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
    const int frame =
        GetSystemMetricsForDpi(SM_CYFRAME, dpi_of(hwnd)) + GetSystemMetricsForDpi(SM_CXPADDEDBORDER, dpi_of(hwnd));
    sizes.rgrc[0].top += frame;
  }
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
