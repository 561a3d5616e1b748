// What only the Windows build has: the UTF-16 boundary, the command-line quoting and the system's error texts.
#include <windows.h>
// windows.h first: shellapi.h needs its types.

#include <shellapi.h>

#include <gtest/gtest.h>

#include "command_line.hpp"
#include "wide.hpp"

namespace {

using platform::windows::to_utf8;
using platform::windows::to_wide;

TEST(WideText, RoundTripsEveryPlane) {
  for (const std::string_view text : {"", "ascii", "Сборка «Мир»", "日本語", "emoji 😀 and 𝄞"}) {
    EXPECT_EQ(to_utf8(to_wide(text)), text);
  }
  // U+1F600 lies above the 16-bit range: less 0x10000 it is 0xF600, whose upper ten bits give
  // 0xD800 + 0x3D and lower ten 0xDC00 + 0x200.
  EXPECT_EQ(to_wide("😀"), std::wstring(L"\xD83D\xDE00"));
}

TEST(WideText, UnpairedSurrogatesAndBadBytesBecomeReplacementCharacters) {
  struct Case {
    std::wstring wide;
    std::string utf8;
  };
  // Each lone half costs one replacement character. In the third case the first high half is
  // followed by another high one, so it alone is lost and the pair after it still decodes.
  for (const auto& [wide, utf8] : std::vector<Case>{
           {std::wstring(L"a\xD83D"), "a\uFFFD"},
           {std::wstring(L"\xDE00z"), "\uFFFDz"},
           {std::wstring(L"\xD83D\xD83D\xDE00"), "\uFFFD😀"},
           {std::wstring(L"\xDE00\xD83D"), "\uFFFD\uFFFD"},
       }) {
    EXPECT_EQ(to_utf8(wide), utf8);
  }
  // The literals are split because a hex escape would take the b as a further digit.
  EXPECT_EQ(to_wide("a\xFF"
                    "b"),
            std::wstring(L"a\xFFFD"
                         L"b"));
}

// The system returns the pointers and their strings in one block, so the strings are copied before
// it is freed.
std::vector<std::wstring> split_by_system(const std::wstring& line) {
  int count = 0;
  wchar_t** parts = ::CommandLineToArgvW(line.c_str(), &count);
  std::vector<std::wstring> split(parts, parts + count);
  ::LocalFree(parts);
  return split;
}

TEST(CommandLine, SystemSplitsItBackIntoTheSameArguments) {
  const std::vector<std::string> arguments = {"plain",      "two words",
                                              "",           "quote\"inside",
                                              "trailing\\", "before\\\"quote",
                                              "a\\\\\\b",   "\\\\server\\share\\",
                                              "tab\there",  "\"",
                                              "Мир \"Ω\"",  "ends\\\\"};
  const std::wstring line = platform::windows::command_line(L"C:\\Program Files\\Игра\\java.exe", arguments);
  const auto split = split_by_system(line);
  // The program comes first, so argument i is found at i + 1; a wrong count must stop the test
  // before that indexing.
  ASSERT_EQ(split.size(), arguments.size() + 1) << to_utf8(line);
  EXPECT_EQ(split[0], L"C:\\Program Files\\Игра\\java.exe");
  for (std::size_t i = 0; i < arguments.size(); ++i) EXPECT_EQ(to_utf8(split[i + 1]), arguments[i]) << to_utf8(line);
}

TEST(CommandLine, PlainArgumentsStayUnquoted) {
  EXPECT_EQ(platform::windows::quote_argument(L"C:\\path\\to\\file"), L"C:\\path\\to\\file");
  // Without quotes an empty argument would vanish from the line.
  EXPECT_EQ(platform::windows::quote_argument(L""), L"\"\"");
  // A backslash counts as an escape only before a quote, so the last one is doubled to keep the
  // closing quote.
  EXPECT_EQ(platform::windows::quote_argument(L"a b\\"), L"\"a b\\\\\"");
}

TEST(ErrorText, IsOneLineWithoutClosingPunctuation) {
  const std::string text = platform::windows::error_text(ERROR_FILE_NOT_FOUND);
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos) << text;
  EXPECT_NE(text.back(), '.') << text;
  // A code without a system message falls back to its number in decimal.
  EXPECT_EQ(platform::windows::error_text(0x7FFFFFFF), "system error 2147483647");
}

}  // namespace
