#include "base/text.hpp"

#include <gtest/gtest.h>

namespace {

TEST(Text, LowerCaseCoversEveryScriptWithItsSpecialCases) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"ЁЛКА Ўзбек Ґанок", "ёлка ўзбек ґанок"},
      {"ΟΔΟΣ ΣΑ Σ", "οδος σα σ"},  // a word-final sigma only
      {"ΟΔΟΣ.", "οδος."},
      {"ΑΣ'Σ", "ασ'ς"},  // the apostrophe is looked past, so the first is inside a word
      {"İstanbul", "i\u0307stanbul"},
      {"ǅ Ա Ა 𐐀 Ⅻ", "ǆ ա ა 𐐨 ⅻ"},
      {"Straße ß 1.20-PRE", "straße ß 1.20-pre"},
  };
  for (const auto& [text, lower] : cases) EXPECT_EQ(base::to_lower(text), lower) << text;
}

TEST(Text, AlphabeticAndNumericFollowTheUnicodeTables) {
  for (const char32_t c : {U'a', U'Я', U'ё', U'日', U'ا', U'\u093F' /* a vowel sign that acts as a letter */, U'Ⅻ'})
    EXPECT_TRUE(base::is_alphabetic(c)) << static_cast<unsigned>(c);
  for (const char32_t c : {U'1', U'.', U'_', U' ', U'№', U'\u0301', U'😀'})
    EXPECT_FALSE(base::is_alphabetic(c)) << static_cast<unsigned>(c);
  for (const char32_t c : {U'7', U'٣', U'½', U'Ⅻ', U'²'}) EXPECT_TRUE(base::is_numeric(c)) << static_cast<unsigned>(c);
  for (const char32_t c : {U'x', U'-', U'№'}) EXPECT_FALSE(base::is_numeric(c)) << static_cast<unsigned>(c);
}

}  // namespace
