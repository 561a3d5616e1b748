/*
 * Asks the X server where the visible windows of given processes are and how large the screen is.
 * The library's functions are looked up once into a shared table, while each query opens a
 * connection of its own and closes it on return. Windows are found through properties: the root
 * window lists them, and each one names its process. Whatever is missing on the way, from the
 * library to a property, leads to an empty result.
 */
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <dlfcn.h>

#include <algorithm>
#include <mutex>

#include "platform/child.hpp"

// The X library is opened when first needed rather than linked, so that the programs without a window
// start on a machine without a display, where these calls simply find nothing.

namespace platform {

namespace {

// decltype takes only the types from the header and never uses the functions, so no reference is
// left for the linker to resolve.
struct X11 {
  decltype(&::XOpenDisplay) open_display = nullptr;
  decltype(&::XCloseDisplay) close_display = nullptr;
  decltype(&::XInternAtom) intern_atom = nullptr;
  decltype(&::XGetWindowProperty) get_property = nullptr;
  decltype(&::XGetWindowAttributes) get_attributes = nullptr;
  decltype(&::XTranslateCoordinates) translate = nullptr;
  decltype(&::XFree) free = nullptr;
  // True only when every pointer is set. Connection tests it first, and the other calls need a
  // display, which only a loaded table can give.
  bool loaded = false;
};

template <typename Function>
void bind(void* library, Function& function, const char* name) {
  function = reinterpret_cast<Function>(::dlsym(library, name));
}

const X11& x11() {
  static X11 table;
  static std::once_flag once;
  // A failed load is not tried again. The library stays open, as the table points into it.
  std::call_once(once, [] {
    void* library = ::dlopen("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
    if (!library) return;
    bind(library, table.open_display, "XOpenDisplay");
    bind(library, table.close_display, "XCloseDisplay");
    bind(library, table.intern_atom, "XInternAtom");
    bind(library, table.get_property, "XGetWindowProperty");
    bind(library, table.get_attributes, "XGetWindowAttributes");
    bind(library, table.translate, "XTranslateCoordinates");
    bind(library, table.free, "XFree");
    table.loaded = table.open_display && table.close_display && table.intern_atom && table.get_property &&
                   table.get_attributes && table.translate && table.free;
  });
  return table;
}

class Connection {
 public:
  // The null name selects the display given by the DISPLAY variable. Without a library or a server
  // the pointer is null, so users of get() must test it.
  Connection() : display_(x11().loaded ? x11().open_display(nullptr) : nullptr) {}
  ~Connection() {
    if (display_) x11().close_display(display_);
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  Display* get() const { return display_; }

 private:
  Display* display_;
};

// The values of a 32-bit property, 4096 at most; empty when the property is absent or has another
// type or format.
std::vector<unsigned long> property_values(Display* display, Window window, const char* name, Atom type) {
  Atom actual_type = 0;
  int format = 0;
  unsigned long count = 0;
  unsigned long remaining = 0;
  unsigned char* data = nullptr;
  // True asks for an existing atom only: a name nobody has registered gives None instead of being
  // created.
  const Atom property = x11().intern_atom(display, name, True);
  std::vector<unsigned long> values;
  if (property == None) return values;
  if (x11().get_property(display, window, property, 0, 4096, False, type, &actual_type, &format, &count, &remaining,
                         &data) == Success &&
      data && format == 32) {
    // Xlib delivers 32-bit items as longs, which take 8 bytes each on 64-bit Linux, so they cannot
    // be read as 32-bit integers.
    const auto* longs = reinterpret_cast<const unsigned long*>(data);
    values.assign(longs, longs + count);
  }
  // Needed also when the format did not match, as Xlib may have allocated the data all the same.
  if (data) x11().free(data);
  return values;
}

bool hidden(Display* display, Window window) {
  const Atom hidden_state = x11().intern_atom(display, "_NET_WM_STATE_HIDDEN", True);
  const auto states = property_values(display, window, "_NET_WM_STATE", XA_ATOM);
  // If the atom does not exist, no window can carry that state.
  return hidden_state != None && std::ranges::find(states, hidden_state) != states.end();
}

}  // namespace

std::vector<ScreenRect> visible_windows_of(const std::vector<unsigned long>& pids) {
  std::vector<ScreenRect> rects;
  Connection connection;
  Display* display = connection.get();
  if (!display) return rects;
  const Window root = DefaultRootWindow(display);
  for (const auto window : property_values(display, root, "_NET_CLIENT_LIST", XA_WINDOW)) {
    const auto owner = property_values(display, window, "_NET_WM_PID", XA_CARDINAL);
    // A window that does not state its process cannot be matched and is passed over.
    if (owner.empty() || std::ranges::find(pids, owner.front()) == pids.end()) continue;
    XWindowAttributes attributes{};
    // Viewable means that the window and its ancestors are mapped; one the window manager marks as
    // hidden may still be that, so both are tested.
    if (!x11().get_attributes(display, window, &attributes) || attributes.map_state != IsViewable ||
        hidden(display, window))
      continue;
    int x = 0;
    int y = 0;
    Window child = 0;
    // The position in the attributes is relative to the parent, often a frame drawn by the window
    // manager. Translating the window's own corner gives screen coordinates: at 5, 30 inside a
    // borderless frame at 100, 200 it is 105, 230.
    x11().translate(display, window, root, 0, 0, &x, &y, &child);
    rects.push_back(
        {x, y, static_cast<std::uint32_t>(attributes.width), static_cast<std::uint32_t>(attributes.height)});
  }
  return rects;
}

std::optional<ScreenRect> primary_monitor() {
  Connection connection;
  Display* display = connection.get();
  if (!display) return std::nullopt;
  XWindowAttributes attributes{};
  if (!x11().get_attributes(display, DefaultRootWindow(display), &attributes)) return std::nullopt;
  // The rectangle is that of the default screen's root window, whose corner is the origin for the
  // window positions above as well.
  return ScreenRect{0, 0, static_cast<std::uint32_t>(attributes.width), static_cast<std::uint32_t>(attributes.height)};
}

}  // namespace platform
