/*
 * Reads window options, sizes and positions out of JSON, converts their numbers between logical
 * and physical pixels, and tells the program's own pages from other addresses. read_window_options
 * takes the plain members through read_member and hands nested ones to read_extent and read_point,
 * which share unwrap and number; the first failed check ends the read with an error. Each unit
 * travels beside its numbers until placement_in turns them into whole pixels of the unit the
 * caller wants. Nothing here keeps state between calls.
 */
#include "webhost/window.hpp"

#include <cmath>

#include <fmt/format.h>

namespace webhost {

namespace {

base::Error invalid(std::string_view what, std::string_view why) {
  return base::Error::message(fmt::format("invalid {}: {}", what, why));
}

// A missing or null member leaves `into` as it was, so the default in WindowOptions stands; only a
// value of the wrong type is an error. The type of `into` picks the check, and whatever is neither
// bool nor std::string is read as a double.
template <typename T>
base::Result<void> read_member(const Json& object, const char* key, T& into) {
  const auto found = object.find(key);
  if (found == object.end() || found->is_null()) return {};
  if constexpr (std::is_same_v<T, bool>) {
    if (!found->is_boolean()) return base::fail(invalid("window options", fmt::format("`{}` is not a boolean", key)));
    into = found->get<bool>();
  } else if constexpr (std::is_same_v<T, std::string>) {
    if (!found->is_string()) return base::fail(invalid("window options", fmt::format("`{}` is not a text", key)));
    into = found->get<std::string>();
  } else {
    if (!found->is_number()) return base::fail(invalid("window options", fmt::format("`{}` is not a number", key)));
    into = found->get<double>();
  }
  return {};
}

// The window's on and off options, by the page's names.
constexpr std::pair<const char*, bool WindowOptions::*> switches[] = {
    {"center", &WindowOptions::center},
    {"resizable", &WindowOptions::resizable},
    {"decorations", &WindowOptions::decorations},
    {"transparent", &WindowOptions::transparent},
    {"alwaysOnTop", &WindowOptions::always_on_top},
    {"skipTaskbar", &WindowOptions::skip_taskbar},
    {"visible", &WindowOptions::visible},
    {"focus", &WindowOptions::focus},
    {"maximized", &WindowOptions::maximized},
    {"fullscreen", &WindowOptions::fullscreen},
    {"shadow", &WindowOptions::shadow},
    {"ignoreCursorEvents", &WindowOptions::ignore_cursor_events},
};

// Points into the JSON given to unwrap, so it must not outlive that value.
struct Unwrapped {
  const Json* members = nullptr;
  PixelUnit unit = PixelUnit::logical;
};

// {"Physical": {...}}, {"type": "Physical", ...} and plain members all carry the same numbers.
base::Result<Unwrapped> unwrap(const Json& value, std::string_view what) {
  if (!value.is_object()) return base::fail(invalid(what, "not an object"));
  // The wrapping keys are tried before "type": {"Physical": {"width": 800, "height": 600}} yields
  // the inner object and physical pixels. Should both keys be there, Physical wins, being listed
  // first.
  for (const auto& [key, unit] : {std::pair{"Physical", PixelUnit::physical}, std::pair{"Logical", PixelUnit::logical}})
    if (const auto found = value.find(key); found != value.end()) {
      if (!found->is_object()) return base::fail(invalid(what, "not an object"));
      return Unwrapped{&*found, unit};
    }
  // Plain members without a type count as logical pixels.
  const auto type = value.value("type", std::string("Logical"));
  if (type != "Physical" && type != "Logical") return base::fail(invalid(what, fmt::format("unknown unit `{}`", type)));
  return Unwrapped{&value, type == "Physical" ? PixelUnit::physical : PixelUnit::logical};
}

// Stricter than read_member: a missing or null number is an error here, since half a size or
// position is of no use.
base::Result<double> number(const Json& object, const char* key, std::string_view what) {
  const auto found = object.find(key);
  if (found == object.end() || !found->is_number())
    return base::fail(invalid(what, fmt::format("`{}` is missing or not a number", key)));
  return found->get<double>();
}

bool has_scheme(std::string_view url) {
  const auto colon = url.find(':');
  if (colon == std::string_view::npos || colon == 0) return false;
  for (const char c : url.substr(0, colon))
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return false;
  return true;
}

}  // namespace

base::Result<WindowOptions> read_window_options(const Json& options) {
  if (!options.is_object()) return base::fail(invalid("window options", "not an object"));
  WindowOptions out;
  TRY_VOID(read_member(options, "label", out.label));
  if (out.label.empty()) return base::fail(invalid("window options", "a window needs a label"));
  TRY_VOID(read_member(options, "url", out.url));
  TRY_VOID(read_member(options, "title", out.title));
  TRY_VOID(read_member(options, "width", out.width));
  TRY_VOID(read_member(options, "height", out.height));
  double x = 0, y = 0;
  // A lone x or y is ignored, whatever it holds, so the position stays unset unless both are
  // there.
  if (options.contains("x") && options.contains("y")) {
    TRY_VOID(read_member(options, "x", x));
    TRY_VOID(read_member(options, "y", y));
    out.x = x;
    out.y = y;
  }
  // Read after the flat width and height, so the nested size replaces them and brings its own
  // unit. A flat 800 by 600 beside {"Physical": {"width": 1000, "height": 700}} ends as 1000 by
  // 700 physical pixels.
  if (const auto size = options.find("size"); size != options.end() && !size->is_null()) {
    const auto extent = TRY(read_extent(*size));
    out.width = extent.width;
    out.height = extent.height;
    out.size_unit = extent.unit;
  }
  if (const auto position = options.find("position"); position != options.end() && !position->is_null()) {
    const auto point = TRY(read_point(*position));
    out.x = point.x;
    out.y = point.y;
    out.position_unit = point.unit;
  }
  for (const auto& [key, member] : switches) TRY_VOID(read_member(options, key, out.*member));
  // Checked last, so that it covers the flat numbers and the defaults too; a nested size has
  // already passed the same test in read_extent.
  if (out.width <= 0 || out.height <= 0) return base::fail(invalid("window options", "the size must be positive"));
  return out;
}

Placement placement_in(const WindowOptions& options, PixelUnit wanted, double scale) {
  Placement out;
  out.width = pixels_in(options.width, options.size_unit, wanted, scale);
  out.height = pixels_in(options.height, options.size_unit, wanted, scale);
  if (options.x && options.y) {
    out.x = pixels_in(*options.x, options.position_unit, wanted, scale);
    out.y = pixels_in(*options.y, options.position_unit, wanted, scale);
  }
  return out;
}

base::Result<Extent> read_extent(const Json& value) {
  const auto [members, unit] = TRY(unwrap(value, "size"));
  const auto width = TRY(number(*members, "width", "size"));
  const auto height = TRY(number(*members, "height", "size"));
  if (width <= 0 || height <= 0) return base::fail(invalid("size", "it must be positive"));
  return Extent{width, height, unit};
}

// Negative coordinates pass, unlike negative sizes: a monitor to the left of the primary one has
// them.
base::Result<Point> read_point(const Json& value) {
  const auto [members, unit] = TRY(unwrap(value, "position"));
  const auto x = TRY(number(*members, "x", "position"));
  const auto y = TRY(number(*members, "y", "position"));
  return Point{x, y, unit};
}

// `scale` is physical pixels per logical one: at 1.5, 800 logical become 1200 physical, and 1200
// physical become 800 logical. The negated test also catches NaN, so without a usable scale the
// value is only rounded.
int pixels_in(double value, PixelUnit given, PixelUnit wanted, double scale) {
  if (given == wanted || !(scale > 0)) return static_cast<int>(std::lround(value));
  return static_cast<int>(std::lround(wanted == PixelUnit::physical ? value * scale : value / scale));
}

bool is_own_page(std::string_view url, std::string_view own_origin) {
  if (!url.starts_with(own_origin)) return false;
  const auto rest = url.substr(own_origin.size());
  return rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#';
}

// An address with a scheme is kept as it is and tested against the origin. Any other is taken as a
// path of the own pages, so "chat.html" and "/chat.html" give the same address and an empty one
// gives the origin with a slash.
PageAddress resolve_page_address(std::string_view url, std::string_view own_origin) {
  if (has_scheme(url)) return {is_own_page(url, own_origin), std::string(url)};
  while (url.starts_with('/')) url.remove_prefix(1);
  return {true, fmt::format("{}/{}", own_origin, url)};
}

}  // namespace webhost
