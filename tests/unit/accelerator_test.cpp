/*
 * Checks how a shortcut text becomes modifier bits and one key name, how that pair is written back
 * in a single spelling, and how a key name becomes a system's number. The tests are independent
 * tables of cases: two go through parse_accelerator alone, the next hands its result to
 * canonical_text, and the last calls key_code with made-up numbers, so no real keyboard layout is
 * involved.
 */
#include <gtest/gtest.h>

#include "webhost/accelerator.hpp"

namespace {

TEST(Accelerators, ReadAsModifiersAndOneKey) {
  using namespace webhost;
  // Case and spaces around a plus do not matter, and a repeated modifier counts once:
  // Alt+Shift+Alt+Q gives alt | shift.
  const std::pair<std::string_view, Accelerator> cases[] = {
      {"Alt+Backquote", {alt, "Backquote"}},
      {"alt+`", {alt, "Backquote"}},
      {"CommandOrControl+Shift+K", {control | shift, "KeyK"}},
      {"Ctrl+Alt+Digit1", {control | alt, "Digit1"}},
      {"Super+1", {super, "Digit1"}},
      {"F12", {0, "F12"}},
      {"Shift+f24", {shift, "F24"}},
      {"Control + Space", {control, "Space"}},
      {"Alt+PageDown", {alt, "PageDown"}},
      {"Meta+Up", {super, "ArrowUp"}},
      {"Ctrl+Numpad5", {control, "Numpad5"}},
      {"Alt+Shift+Alt+Q", {alt | shift, "KeyQ"}},
  };
  for (const auto& [text, expected] : cases) {
    const auto parsed = parse_accelerator(text);
    ASSERT_TRUE(parsed) << text << ": " << parsed.error().display();
    EXPECT_EQ(*parsed, expected) << text;
  }
}

TEST(Accelerators, RefuseWhatNoKeyboardHas) {
  for (const auto* text : {"", "Alt+", "+A", "Alt", "Ctrl+Shift", "Hyper+A", "Alt+F25", "Alt+F0", "Alt+Backtick",
                           "Alt+KeyAB", "Alt++", "Ctrl+A+B"}) {
    const auto parsed = webhost::parse_accelerator(text);
    EXPECT_FALSE(parsed) << text;
    if (!parsed) {
      EXPECT_TRUE(parsed.error().display().starts_with("invalid shortcut")) << parsed.error().display();
    }
  }
}

TEST(Accelerators, OneSpellingForTheSameKeys) {
  const auto canonical = [](std::string_view text) { return canonical_text(webhost::parse_accelerator(text).value()); };
  EXPECT_EQ(canonical("Shift+Alt+`"), "Alt+Shift+Backquote");
  EXPECT_EQ(canonical("alt+shift+backquote"), "Alt+Shift+Backquote");
  EXPECT_EQ(canonical("CmdOrCtrl+Super+Alt+Shift+a"), "Control+Alt+Shift+Super+KeyA");
}

// Each system numbers its keys; a row of keys follows its first one in order.
TEST(Accelerators, KeysBecomeTheSystemsCodes) {
  constexpr std::pair<std::string_view, int> others[] = {{"Backquote", 900}, {"Space", 901}};
  // The first four numbers start the rows of letters, digits, numpad digits and function keys.
  // KeyZ is 100 + 25, Numpad7 300 + 7, and F24 400 + 23, since its row starts at F1.
  const webhost::KeyCodes<int> codes{100, 200, 300, 400, others};
  const std::pair<std::string_view, std::optional<int>> cases[] = {
      {"KeyA", 100}, {"KeyZ", 125}, {"Digit0", 200}, {"Digit9", 209}, {"Numpad7", 307},   {"F1", 400}, {"F24", 423},
      {"F25", {}},   {"F0", {}},    {"Space", 901},  {"Home", {}},    {"Backquote", 900}, {"Fx", {}},
  };
  for (const auto& [key, code] : cases) EXPECT_EQ(webhost::key_code(key, codes), code) << key;
}

}  // namespace
