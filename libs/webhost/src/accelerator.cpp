/*
 * Turns the text of a shortcut, such as "ctrl+shift+k", into a set of modifier bits and one key
 * name, and turns such a pair back into text. Parsing splits at the plus signs, takes the last
 * part as the key and the parts before it as modifiers, and fails at the first part that does not
 * fit, quoting the whole text. Both name lookups lower the case first, so their tables must hold
 * lower-case spellings. Different spellings of one shortcut therefore end as one value with one
 * canonical text.
 */
#include "webhost/accelerator.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <optional>
#include <vector>

#include <fmt/format.h>

namespace webhost {

namespace {

// The bytes pass through unsigned char because std::tolower is undefined for the negative values a
// plain char may hold.
std::string lower(std::string_view text) {
  std::string out(text);
  std::ranges::transform(out, out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// Nullopt is an ordinary answer here: parse_accelerator wants a modifier from each leading part,
// and wants none from the last.
std::optional<unsigned> modifier_named(std::string_view name) {
  struct Name {
    std::string_view text;
    unsigned modifier;
  };
  // On the systems this host runs on, "Command" means the Control key.
  static constexpr Name names[] = {
      {"shift", shift},       {"control", control}, {"ctrl", control}, {"commandorcontrol", control},
      {"cmdorctrl", control}, {"command", control}, {"cmd", control},  {"alt", alt},
      {"option", alt},        {"altgr", alt},       {"super", super},  {"meta", super},
      {"win", super},
  };
  const auto wanted = lower(name);
  for (const auto& [text, modifier] : names)
    if (text == wanted) return modifier;
  return std::nullopt;
}

// Fixed shapes are tried first, then the table. "k" and "KeyK" both give "KeyK"; "7" gives
// "Digit7", while "numpad7" stays apart as "Numpad7".
std::optional<std::string> key_named(std::string_view name) {
  const auto wanted = lower(name);
  if (wanted.size() == 1) {
    const char c = wanted[0];
    if (c >= 'a' && c <= 'z') return fmt::format("Key{}", static_cast<char>(std::toupper(c)));
    if (c >= '0' && c <= '9') return fmt::format("Digit{}", c);
  }
  if (wanted.size() == 4 && wanted.starts_with("key") && std::isalpha(static_cast<unsigned char>(wanted[3])))
    return fmt::format("Key{}", static_cast<char>(std::toupper(wanted[3])));
  if (wanted.size() == 6 && wanted.starts_with("digit") && std::isdigit(static_cast<unsigned char>(wanted[5])))
    return fmt::format("Digit{}", wanted[5]);
  if (wanted.size() == 7 && wanted.starts_with("numpad") && std::isdigit(static_cast<unsigned char>(wanted[6])))
    return fmt::format("Numpad{}", wanted[6]);
  // No name in the table below is "f" and one or two more characters, so giving up early in this
  // branch hides none. "f12" counts 1, then 1 * 10 + 2 = 12, and gives "F12"; "f0" and "f25" are
  // out of range.
  if (wanted.size() >= 2 && wanted.size() <= 3 && wanted[0] == 'f') {
    int number = 0;
    for (const char c : wanted.substr(1)) {
      if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
      number = number * 10 + (c - '0');
    }
    if (number >= 1 && number <= 24) return fmt::format("F{}", number);
    return std::nullopt;
  }
  struct Name {
    std::string_view text;
    std::string_view key;
  };
  static constexpr Name names[] = {
      {"backquote", "Backquote"},
      {"`", "Backquote"},
      {"minus", "Minus"},
      {"-", "Minus"},
      {"equal", "Equal"},
      {"=", "Equal"},
      {"bracketleft", "BracketLeft"},
      {"[", "BracketLeft"},
      {"bracketright", "BracketRight"},
      {"]", "BracketRight"},
      {"backslash", "Backslash"},
      {"\\", "Backslash"},
      {"semicolon", "Semicolon"},
      {";", "Semicolon"},
      {"quote", "Quote"},
      {"'", "Quote"},
      {"comma", "Comma"},
      {",", "Comma"},
      {"period", "Period"},
      {".", "Period"},
      {"slash", "Slash"},
      {"/", "Slash"},
      {"space", "Space"},
      {"enter", "Enter"},
      {"return", "Enter"},
      {"tab", "Tab"},
      {"escape", "Escape"},
      {"esc", "Escape"},
      {"backspace", "Backspace"},
      {"delete", "Delete"},
      {"insert", "Insert"},
      {"home", "Home"},
      {"end", "End"},
      {"pageup", "PageUp"},
      {"pagedown", "PageDown"},
      {"arrowup", "ArrowUp"},
      {"up", "ArrowUp"},
      {"arrowdown", "ArrowDown"},
      {"down", "ArrowDown"},
      {"arrowleft", "ArrowLeft"},
      {"left", "ArrowLeft"},
      {"arrowright", "ArrowRight"},
      {"right", "ArrowRight"},
      {"printscreen", "PrintScreen"},
      {"pause", "Pause"},
      {"scrolllock", "ScrollLock"},
      {"capslock", "CapsLock"},
      {"numlock", "NumLock"},
  };
  for (const auto& [text, key] : names)
    if (text == wanted) return std::string(key);
  return std::nullopt;
}

}  // namespace

base::Result<Accelerator> parse_accelerator(std::string_view text) {
  const auto invalid = [&](std::string_view why) {
    return base::fail(base::Error::message(fmt::format("invalid shortcut `{}`: {}", text, why)));
  };
  Accelerator out;
  std::vector<std::string_view> parts;
  // The loop pushes a part before it can stop, so even an empty text yields one and parts.back()
  // below is valid. "ctrl++" splits into "ctrl" and two empty parts and is refused; the plus sign
  // cannot itself name a key.
  for (std::size_t start = 0;;) {
    const auto plus = text.find('+', start);
    parts.push_back(text.substr(start, plus == std::string_view::npos ? plus : plus - start));
    if (plus == std::string_view::npos) break;
    start = plus + 1;
  }
  // Trimmed by reference, so the steps below see the parts without their outer spaces. Only the
  // space character is removed, not tabs.
  for (auto& part : parts) {
    while (!part.empty() && part.front() == ' ') part.remove_prefix(1);
    while (!part.empty() && part.back() == ' ') part.remove_suffix(1);
    if (part.empty()) return invalid("an empty part");
  }
  // With a single part this loop does nothing, so "f5" without modifiers is accepted. A repeated
  // modifier sets the same bit again and changes nothing.
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    const auto modifier = modifier_named(parts[i]);
    if (!modifier) return invalid(fmt::format("`{}` is not a modifier", parts[i]));
    out.modifiers |= *modifier;
  }
  // Asked before key_named, so that "ctrl+shift" is told it lacks a key instead of that `shift` is
  // not one.
  if (modifier_named(parts.back())) return invalid("it has no key besides its modifiers");
  const auto key = key_named(parts.back());
  if (!key) return invalid(fmt::format("`{}` is not a key", parts.back()));
  out.key = *key;
  return out;
}

// The order of this list, not that of the typed text, fixes the result: "shift+cmd+k" becomes
// "Control+Shift+KeyK". What parse_accelerator produced can be written this way and parsed again
// to the same value.
std::string canonical_text(const Accelerator& accelerator) {
  std::string out;
  for (const auto& [modifier, name] : std::array{std::pair{control, "Control"}, std::pair{alt, "Alt"},
                                                 std::pair{shift, "Shift"}, std::pair{super, "Super"}})
    if (accelerator.modifiers & modifier) out += fmt::format("{}+", name);
  return out + accelerator.key;
}

}  // namespace webhost
