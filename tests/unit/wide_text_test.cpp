#include <gtest/gtest.h>

#include "base/text.hpp"

namespace {

// wchar_t is UTF-16 on Windows and UTF-32 elsewhere; the same cases hold for both widths.
TEST(BaseWideText, RoundTripsAndReplacesWhatIsNotText) {
  for (const std::string_view text : {"", "readme.txt", "сохранения/мир.dat", "𝄞 и 😀"}) {
    EXPECT_EQ(base::from_wide(base::to_wide(text)), text);
  }
  EXPECT_EQ(base::to_wide("😀").size(), sizeof(wchar_t) == 2 ? 2u : 1u);
  EXPECT_EQ(base::to_wide("a\xFF"
                          "b"),
            std::wstring(L"a\xFFFD"
                         L"b"));
  EXPECT_EQ(base::from_wide(std::wstring{L'a', static_cast<wchar_t>(0xD800), L'b'}), "a\uFFFDb");
  EXPECT_EQ(base::from_wide(std::wstring{static_cast<wchar_t>(0xDC00)}), "\uFFFD");
}

}  // namespace
