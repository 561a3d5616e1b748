#pragma once
// Global shortcuts are written as accelerator texts: modifiers and one key joined by "+", such as
// "Alt+Backquote" or "CommandOrControl+Shift+K". Keys are named as the page's keyboard codes name them.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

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

// How a system numbers its keys: the codes of A, 0, numpad 0 and F1, which the rest of their rows
// follow in order, and the code of every other key by its name.
template <typename Code>
struct KeyCodes {
  Code letter_a;
  Code digit_0;
  Code numpad_0;
  Code f1;
  std::span<const std::pair<std::string_view, Code>> others;
};

// The system's code for a key as an accelerator names it; nullopt for a key it has no code for.
template <typename Code>
std::optional<Code> key_code(std::string_view key, const KeyCodes<Code>& codes) {
  const auto from = [](Code first, int offset) { return static_cast<Code>(first + offset); };
  if (key.size() == 4 && key.starts_with("Key")) return from(codes.letter_a, key[3] - 'A');
  if (key.size() == 6 && key.starts_with("Digit")) return from(codes.digit_0, key[5] - '0');
  if (key.size() == 7 && key.starts_with("Numpad")) return from(codes.numpad_0, key[6] - '0');
  if (key.size() >= 2 && key.size() <= 3 && key[0] == 'F') {
    int number = 0;
    for (const char digit : key.substr(1)) {
      if (digit < '0' || digit > '9') return std::nullopt;
      number = number * 10 + (digit - '0');
    }
    if (number < 1 || number > 24) return std::nullopt;
    return from(codes.f1, number - 1);
  }
  for (const auto& [name, code] : codes.others)
    if (name == key) return code;
  return std::nullopt;
}

}  // namespace webhost
