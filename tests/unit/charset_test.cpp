#include <gtest/gtest.h>

#include "base/charset.hpp"

namespace {

struct Case {
  std::string_view bytes;
  std::string_view charset;
  std::string_view text;
};

// "Ёжик" exercises both the letters outside А..я and the ordinary ones in every Cyrillic set.
TEST(Charset, DecodesTheDeclaredSetOrTheByteOrderMark) {
  for (const auto& [bytes, charset, text] : std::initializer_list<Case>{
           {"\xA8\xE6\xE8\xEA", "windows-1251", "Ёжик"},
           {"\xA8\xE6\xE8\xEA", " CP1251 ", "Ёжик"},
           {"\xB3\xD6\xC9\xCB", "koi8-r", "Ёжик"},
           {"\xB7\xD6\xC1\xCB\xAD\xB3", "koi8-u", "ЇжакґЁ"},  // the Ukrainian letters and what it shares
           {"\xB7", "koi8-r", "\u2565"},                      // the box drawing that KOI8-U gave away
           {"\xF0\xA6\xA8\xAA", "ibm866", "Ёжик"},
           {"\xA1\xD6\xD8\xDA", "iso-8859-5", "Ёжик"},
           {"\x80 caf\xE9", "iso-8859-1", "€ café"},
           {"\xEF\xBB\xBF{}", "", "{}"},
           {"\xEF\xBB\xBF\xD0\x81", "windows-1251", "Ё"},  // the mark wins over the header
           {std::string_view("\xFF\xFE\x01\x04\x36\x04", 6), "", "Ёж"},
           {std::string_view("\xFE\xFF\x04\x01\x00\x41", 6), "koi8-r", "ЁA"},
           {std::string_view("\xFF\xFE\x3D\xD8\x00\xDE", 6), "", "\U0001F600"},
           {"\xD0\x81", "no-such-set", "Ё"},
       }) {
    EXPECT_EQ(base::decode_to_utf8(bytes, charset), text) << charset;
  }
}

TEST(Charset, UndecodableBytesBecomeReplacementCharacters) {
  for (const auto& [bytes, charset, text] : std::initializer_list<Case>{
           {"a\xFF"
            "b",
            "utf-8", "a\uFFFDb"},
           {"\x98", "windows-1251", "\uFFFD"},                                // a hole in the code page
           {std::string_view("\xFF\xFE\x00\xD8\x41\x00", 6), "", "\uFFFDA"},  // a lone surrogate
           {std::string_view("\xFE\xFF\x00\x41\x00", 5), "", "A\uFFFD"},      // half a code unit
       }) {
    EXPECT_EQ(base::decode_to_utf8(bytes, charset), text) << charset;
  }
}

}  // namespace
