#pragma once
// A window's options, as the application configuration declares them and as the pages ask for them
// when they create a window at run time.

#include <optional>
#include <string>
#include <string_view>

#include "base/json.hpp"
#include "base/result.hpp"

namespace webhost {

using base::Json;

enum class PixelUnit { logical, physical };

struct WindowOptions {
  std::string label;
  std::string url = "index.html";  // one of the application's pages, or an absolute web address
  std::string title;
  double width = 800;
  double height = 600;
  std::optional<double> x;
  std::optional<double> y;
  PixelUnit size_unit = PixelUnit::logical;
  PixelUnit position_unit = PixelUnit::logical;
  bool center = false;
  bool resizable = true;
  bool decorations = true;
  bool transparent = false;
  bool always_on_top = false;
  bool skip_taskbar = false;
  bool visible = true;
  bool focus = true;
  bool maximized = false;
  bool fullscreen = false;
  bool shadow = true;
  bool ignore_cursor_events = false;  // clicks pass through to what lies beneath
};

// The options of a page's create call: {label, url, title, width, height, x, y, center, resizable,
// decorations, transparent, alwaysOnTop, skipTaskbar, visible, focus, maximized, fullscreen, shadow,
// ignoreCursorEvents}. The size and the position may also come as `size` and `position` in the form
// set_size and set_position take, which carries its unit; width, height, x and y are logical. Unknown
// keys are ignored, as the page's interface carries more than a window host acts on.
base::Result<WindowOptions> read_window_options(const Json& options);

struct Extent {
  double width = 0;
  double height = 0;
  PixelUnit unit = PixelUnit::logical;
};

struct Point {
  double x = 0;
  double y = 0;
  PixelUnit unit = PixelUnit::logical;
};

// A length in the unit a window system wants, from one in the unit the page or the create options gave
// (create options are logical): the window's scale turns logical pixels into physical ones. Rounded,
// not cut, so that a rectangle the page divided by the scale comes back to the same pixel.
int pixels_in(double value, PixelUnit given, PixelUnit wanted, double scale);

// A new window's place and size in the unit a window system wants, on a monitor of `scale`: the
// options' own numbers when their unit is that one, converted otherwise.
struct Placement {
  std::optional<int> x;
  std::optional<int> y;
  int width = 0;
  int height = 0;
};
Placement placement_in(const WindowOptions& options, PixelUnit wanted, double scale);

// A size or position the page sends: {"Physical": {...}} or {"Logical": {...}}, also wrapped in
// {"type": "Physical", ...}, or the plain members (logical).
base::Result<Extent> read_extent(const Json& value);
base::Result<Point> read_point(const Json& value);

// Where a window's URL leads: one of the application's own pages (the path to look up), or the web.
struct PageAddress {
  bool own_page = false;
  std::string url;  // the address to load
};

PageAddress resolve_page_address(std::string_view url, std::string_view own_origin);

// Whether an address loaded in a view is one of the application's own pages.
bool is_own_page(std::string_view url, std::string_view own_origin);

}  // namespace webhost
