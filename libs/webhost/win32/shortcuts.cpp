// System-wide hotkeys through RegisterHotKey. Windows tells only the press; the release is seen by a
// low-level keyboard hook that is set while a hotkey is held and removed once every one is up.

#include <fmt/format.h>

#include "host.hpp"

namespace webhost::win32 {

// One registered hotkey. The id is what WM_HOTKEY brings back to pressed(), while the virtual key
// is what the keyboard hook reports to released(). The down flag is set between those two calls
// and keeps the hook alive.
struct GlobalShortcuts::Hotkey {
  int id = 0;
  unsigned virtual_key = 0;
  std::string text;
  std::string label;
  bool down = false;
};

namespace {

constexpr wchar_t sink_class[] = L"PellisarHotkeys";

// The hook procedure has no argument of its own, and there is one set of shortcuts per program.
GlobalShortcuts* active = nullptr;
HHOOK release_hook = nullptr;

// Windows calls this on the thread that set the hook, for key events going to any program. Only
// the key code is copied into the queued task, because the structure behind lparam is valid only
// during the call.
LRESULT CALLBACK watch_releases(int code, WPARAM wparam, LPARAM lparam) {
  // The hook must answer at once, or the system skips it; the release is handled after it returns.
  if (code == HC_ACTION && (wparam == WM_KEYUP || wparam == WM_SYSKEYUP)) {
    const unsigned virtual_key = reinterpret_cast<const KBDLLHOOKSTRUCT*>(lparam)->vkCode;
    queue_on_main([virtual_key] {
      // The shortcuts may be destroyed while the task waits, so the pointer is checked when it
      // runs, not when it is queued.
      if (active) active->released(virtual_key);
    });
  }
  // Every event is passed on, so the key still reaches the focused program.
  return CallNextHookEx(nullptr, code, wparam, lparam);
}

LRESULT CALLBACK sink_procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_HOTKEY && active) {
    active->pressed(static_cast<int>(wparam));
    return 0;
  }
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

UINT hotkey_modifiers(unsigned modifiers) {
  // Without MOD_NOREPEAT a held key would send WM_HOTKEY again at the keyboard's repeat rate.
  // Control with shift gives MOD_NOREPEAT | MOD_CONTROL | MOD_SHIFT.
  UINT out = MOD_NOREPEAT;
  if (modifiers & shift) out |= MOD_SHIFT;
  if (modifiers & control) out |= MOD_CONTROL;
  if (modifiers & alt) out |= MOD_ALT;
  if (modifiers & super) out |= MOD_WIN;
  return out;
}

// The VK_OEM codes match these names on a US layout; other layouts may put different characters on
// them.
constexpr std::pair<std::string_view, unsigned> named_virtual_keys[] = {
    {"Backquote", VK_OEM_3},
    {"Minus", VK_OEM_MINUS},
    {"Equal", VK_OEM_PLUS},
    {"BracketLeft", VK_OEM_4},
    {"BracketRight", VK_OEM_6},
    {"Backslash", VK_OEM_5},
    {"Semicolon", VK_OEM_1},
    {"Quote", VK_OEM_7},
    {"Comma", VK_OEM_COMMA},
    {"Period", VK_OEM_PERIOD},
    {"Slash", VK_OEM_2},
    {"Space", VK_SPACE},
    {"Enter", VK_RETURN},
    {"Tab", VK_TAB},
    {"Escape", VK_ESCAPE},
    {"Backspace", VK_BACK},
    {"Delete", VK_DELETE},
    {"Insert", VK_INSERT},
    {"Home", VK_HOME},
    {"End", VK_END},
    {"PageUp", VK_PRIOR},
    {"PageDown", VK_NEXT},
    {"ArrowUp", VK_UP},
    {"ArrowDown", VK_DOWN},
    {"ArrowLeft", VK_LEFT},
    {"ArrowRight", VK_RIGHT},
    {"PrintScreen", VK_SNAPSHOT},
    {"Pause", VK_PAUSE},
    {"ScrollLock", VK_SCROLL},
    {"CapsLock", VK_CAPITAL},
    {"NumLock", VK_NUMLOCK},
};
constexpr KeyCodes<unsigned> virtual_keys{'A', '0', VK_NUMPAD0, VK_F1, named_virtual_keys};

}  // namespace

// Zero is no valid virtual key, so it stands for an unknown name, which add() refuses.
unsigned virtual_key_for(std::string_view key) { return key_code(key, virtual_keys).value_or(0); }

GlobalShortcuts::GlobalShortcuts(Notify notify) : notify_(std::move(notify)) {
  WNDCLASSEXW sink{};
  sink.cbSize = sizeof(sink);
  sink.lpfnWndProc = sink_procedure;
  sink.hInstance = GetModuleHandleW(nullptr);
  sink.lpszClassName = sink_class;
  RegisterClassExW(&sink);
  // A message-only window is never shown; it exists so that WM_HOTKEY has a procedure to arrive
  // at. Its thread must run a message loop.
  sink_ = CreateWindowExW(0, sink_class, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, sink.hInstance, nullptr);
  active = this;
}

GlobalShortcuts::~GlobalShortcuts() {
  for (const auto& [text, hotkey] : hotkeys_) UnregisterHotKey(sink_, hotkey->id);
  if (release_hook) UnhookWindowsHookEx(release_hook);
  release_hook = nullptr;
  if (sink_) DestroyWindow(sink_);
  active = nullptr;
}

// Duplicates are found by canonical text, while errors and notices carry the caller's text. An
// entry is stored only after Windows accepts the hotkey; a refused one uses up its id, which is
// harmless as ids need only differ.
base::Result<void> GlobalShortcuts::add(const Accelerator& accelerator, std::string text, std::string label) {
  const auto name = canonical_text(accelerator);
  if (hotkeys_.contains(name))
    return base::fail(base::Error::message(fmt::format("shortcut {} is already registered", text)));
  const unsigned virtual_key = virtual_key_for(accelerator.key);
  if (!virtual_key)
    return base::fail(base::Error::message(fmt::format("shortcut {}: the keyboard has no such key", text)));
  const int id = next_id_++;
  if (!RegisterHotKey(sink_, id, hotkey_modifiers(accelerator.modifiers), virtual_key))
    return base::fail(base::Error::message(fmt::format("shortcut {} is taken by another program", text)));
  hotkeys_.emplace(name, std::make_unique<Hotkey>(Hotkey{id, virtual_key, std::move(text), std::move(label)}));
  return {};
}

// Removing an unknown shortcut succeeds. One removed while held gets no release notice, and the
// hook stays until the next key-up finds nothing down.
base::Result<void> GlobalShortcuts::remove(const Accelerator& accelerator) {
  const auto found = hotkeys_.find(canonical_text(accelerator));
  if (found == hotkeys_.end()) return {};
  UnregisterHotKey(sink_, found->second->id);
  hotkeys_.erase(found);
  return {};
}

bool GlobalShortcuts::has(const Accelerator& accelerator) const {
  return hotkeys_.contains(canonical_text(accelerator));
}

void GlobalShortcuts::pressed(int id) {
  for (auto& [name, hotkey] : hotkeys_) {
    if (hotkey->id != id || hotkey->down) continue;
    hotkey->down = true;
    if (!release_hook) release_hook = SetWindowsHookExW(WH_KEYBOARD_LL, watch_releases, GetModuleHandleW(nullptr), 0);
    // This runs inside the loop over hotkeys_, so the callback must not remove the entry being
    // visited.
    notify_(hotkey->label, hotkey->text, ShortcutState::pressed);
  }
}

// The modifiers may be let go first, so the release of the key itself is what counts.
void GlobalShortcuts::released(unsigned virtual_key) {
  // One key-up releases every held hotkey on that key, whatever its modifiers. With hotkeys on A
  // and B held, releasing A leaves any_down true through B, so the hook stays until B is up too.
  bool any_down = false;
  for (auto& [name, hotkey] : hotkeys_) {
    if (hotkey->down && hotkey->virtual_key == virtual_key) {
      hotkey->down = false;
      notify_(hotkey->label, hotkey->text, ShortcutState::released);
    }
    any_down = any_down || hotkey->down;
  }
  if (!any_down && release_hook) {
    UnhookWindowsHookEx(release_hook);
    release_hook = nullptr;
  }
}

}  // namespace webhost::win32
