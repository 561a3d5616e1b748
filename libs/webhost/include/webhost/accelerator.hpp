#pragma once
// Global shortcuts are written as accelerator texts: modifiers and one key joined by "+", such as
// "Alt+Backquote" or "CommandOrControl+Shift+K". Keys are named as the page's keyboard codes name them.

#include <string>
#include <string_view>

#include "base/result.hpp"

namespace webhost {

enum Modifier : unsigned { shift = 1, control = 2, alt = 4, super = 8 };

struct Accelerator {
  unsigned modifiers = 0;
  std::string key;  // "Backquote", "KeyA", "Digit1", "F5", "Space", "ArrowUp", "Numpad0" ...

  bool operator==(const Accelerator&) const = default;
};

base::Result<Accelerator> parse_accelerator(std::string_view text);

// One spelling for every way of writing the same accelerator: "Shift+Alt+`" and "alt+shift+backquote"
// both give "Alt+Shift+Backquote".
std::string canonical_text(const Accelerator& accelerator);

}  // namespace webhost
