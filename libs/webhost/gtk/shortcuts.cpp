// Global shortcuts as passive key grabs on the X11 root window. The lock keys take part in the
// key state, so each shortcut is grabbed once for every combination of Caps Lock and Num Lock.

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <gdk/gdkx.h>

#include <fmt/format.h>

#include "host.hpp"

namespace webhost::gtk {

// One registered shortcut. The modifiers are kept without the lock bits, so that the event filter
// can compare them directly and the grab loops can add each lock combination. The keycode is the
// one found when the grab was made, so ungrabbing names the same key even if the keyboard map has
// changed since.
struct GlobalShortcuts::Grab {
  unsigned keycode = 0;
  unsigned modifiers = 0;
  std::string text;
  std::string label;
  // True from the reported press to its release, which is how repeats are told from the first
  // press.
  bool down = false;
};

namespace {

constexpr unsigned lock_combinations[] = {0, LockMask, Mod2Mask, LockMask | Mod2Mask};
// The bits compared on a press. Control+Shift is 4 | 1 = 5; with Num Lock on, the event's state is
// 21, and the mask drops the 16 to give 5 again.
constexpr unsigned relevant_modifiers = ShiftMask | ControlMask | Mod1Mask | Mod4Mask;

constexpr std::pair<std::string_view, KeySym> named_keysyms[] = {
    {"Backquote", XK_grave},
    {"Minus", XK_minus},
    {"Equal", XK_equal},
    {"BracketLeft", XK_bracketleft},
    {"BracketRight", XK_bracketright},
    {"Backslash", XK_backslash},
    {"Semicolon", XK_semicolon},
    {"Quote", XK_apostrophe},
    {"Comma", XK_comma},
    {"Period", XK_period},
    {"Slash", XK_slash},
    {"Space", XK_space},
    {"Enter", XK_Return},
    {"Tab", XK_Tab},
    {"Escape", XK_Escape},
    {"Backspace", XK_BackSpace},
    {"Delete", XK_Delete},
    {"Insert", XK_Insert},
    {"Home", XK_Home},
    {"End", XK_End},
    {"PageUp", XK_Prior},
    {"PageDown", XK_Next},
    {"ArrowUp", XK_Up},
    {"ArrowDown", XK_Down},
    {"ArrowLeft", XK_Left},
    {"ArrowRight", XK_Right},
    {"PrintScreen", XK_Print},
    {"Pause", XK_Pause},
    {"ScrollLock", XK_Scroll_Lock},
    {"CapsLock", XK_Caps_Lock},
    {"NumLock", XK_Num_Lock},
};
constexpr KeyCodes<KeySym> keysyms{XK_a, XK_0, XK_KP_0, XK_F1, named_keysyms};

unsigned x_modifiers(unsigned modifiers) {
  unsigned out = 0;
  if (modifiers & shift) out |= ShiftMask;
  if (modifiers & control) out |= ControlMask;
  if (modifiers & alt) out |= Mod1Mask;
  if (modifiers & super) out |= Mod4Mask;
  return out;
}

// Null without a display or when GDK runs on another back end such as Wayland, where Xlib calls
// have no display to work on; callers check it first.
Display* x_display() {
  auto* display = gdk_display_get_default();
  if (!display || !GDK_IS_X11_DISPLAY(display)) return nullptr;
  return GDK_DISPLAY_XDISPLAY(display);
}

// Another program holding the same grab answers BadAccess; Xlib reports it through this handler.
bool grab_refused = false;
int note_refusal(Display*, XErrorEvent* error) {
  if (error->error_code == BadAccess) grab_refused = true;
  return 0;
}

}  // namespace

GlobalShortcuts::GlobalShortcuts(Notify notify) : notify_(std::move(notify)) {}

GlobalShortcuts::~GlobalShortcuts() {
  auto* display = x_display();
  if (!display) return;
  for (const auto& [text, grab] : grabs_)
    for (const auto locks : lock_combinations)
      XUngrabKey(display, static_cast<int>(grab->keycode), grab->modifiers | locks, DefaultRootWindow(display));
  if (filtering_) gdk_window_remove_filter(nullptr, filter, this);
}

base::Result<void> GlobalShortcuts::add(const Accelerator& accelerator, std::string text, std::string label) {
  const auto name = canonical_text(accelerator);
  // Checked before grabbing, because X lets a client grab its own key again without an error, so a
  // duplicate would not show up as a refusal.
  if (grabs_.contains(name))
    return base::fail(base::Error::message(fmt::format("shortcut {} is already registered", text)));
  auto* display = x_display();
  if (!display) return base::fail(base::Error::message("global shortcuts need an X11 display"));
  const auto symbol = key_code(accelerator.key, keysyms);
  const unsigned keycode = symbol ? XKeysymToKeycode(display, *symbol) : 0;
  // XKeysymToKeycode answers 0 for a symbol the keyboard lacks, and XGrabKey reads 0 as AnyKey, so
  // going on would ask for every key.
  if (!keycode) return base::fail(base::Error::message(fmt::format("shortcut {}: the keyboard has no such key", text)));

  // The text moves into the grab here, so later messages must read `grab->text`.
  auto grab =
      std::make_unique<Grab>(Grab{keycode, x_modifiers(accelerator.modifiers), std::move(text), std::move(label)});
  // Errors of earlier requests arrive now, at the previous handler, and cannot be mistaken for a
  // refusal of this grab.
  XSync(display, False);
  grab_refused = false;
  auto* previous = XSetErrorHandler(note_refusal);
  for (const auto locks : lock_combinations)
    XGrabKey(display, static_cast<int>(keycode), grab->modifiers | locks, DefaultRootWindow(display), False,
             GrabModeAsync, GrabModeAsync);
  // XGrabKey only queues its request; this round trip brings in the errors of all four before the
  // flag is read and the previous handler returns.
  XSync(display, False);
  XSetErrorHandler(previous);
  // One refused combination fails the whole shortcut, and the loop gives back those that were
  // granted.
  if (grab_refused) {
    for (const auto locks : lock_combinations)
      XUngrabKey(display, static_cast<int>(keycode), grab->modifiers | locks, DefaultRootWindow(display));
    return base::fail(base::Error::message(fmt::format("shortcut {} is taken by another program", grab->text)));
  }
  if (!filtering_) {
    // Held keys repeat as presses only, so a release means the key went up.
    XkbSetDetectableAutoRepeat(display, True, nullptr);
    // A null window makes GDK pass the events of all windows, the root's included. The filter goes
    // in with the first successful grab and stays until the destructor, even when no shortcut is
    // left.
    gdk_window_add_filter(nullptr, filter, this);
    filtering_ = true;
  }
  grabs_.emplace(name, std::move(grab));
  return {};
}

base::Result<void> GlobalShortcuts::remove(const Accelerator& accelerator) {
  const auto found = grabs_.find(canonical_text(accelerator));
  // Removing a shortcut that is not registered counts as success.
  if (found == grabs_.end()) return {};
  if (auto* display = x_display()) {
    for (const auto locks : lock_combinations)
      XUngrabKey(display, static_cast<int>(found->second->keycode), found->second->modifiers | locks,
                 DefaultRootWindow(display));
    // Nothing here waits for a reply, so without the flush the ungrab could linger in Xlib's
    // buffer and keep the key taken.
    XFlush(display);
  }
  grabs_.erase(found);
  return {};
}

bool GlobalShortcuts::has(const Accelerator& accelerator) const { return grabs_.contains(canonical_text(accelerator)); }

GdkFilterReturn GlobalShortcuts::filter(GdkXEvent* native, GdkEvent*, gpointer data) {
  auto* self = static_cast<GlobalShortcuts*>(data);
  auto* event = static_cast<XEvent*>(native);
  if (event->type != KeyPress && event->type != KeyRelease) return GDK_FILTER_CONTINUE;
  const auto& key = event->xkey;
  for (auto& [name, grab] : self->grabs_) {
    if (grab->keycode != key.keycode) continue;
    const bool pressed = event->type == KeyPress;
    // The modifiers may be let go first, so a release counts for whichever grab is down.
    if (pressed ? (key.state & relevant_modifiers) != grab->modifiers : !grab->down) continue;
    // A repeat of a held key is swallowed without a second notice.
    if (pressed && grab->down) return GDK_FILTER_REMOVE;
    grab->down = pressed;
    self->notify_(grab->label, grab->text, pressed ? ShortcutState::pressed : ShortcutState::released);
    return GDK_FILTER_REMOVE;
  }
  return GDK_FILTER_CONTINUE;
}

}  // namespace webhost::gtk
