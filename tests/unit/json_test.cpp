#include "base/json.hpp"

#include <gtest/gtest.h>

namespace {

TEST(JsonSyntax, FaultsNameWhatAndWhereWithoutTheLibrarysFraming) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"<html>502</html>", "invalid literal at line 1 column 1; last read: '<'"},
      {"[] []", "unexpected '[' at line 1 column 4; expected end of input"},
      {"{\n  \"a\": 1,\n  \"b\" 2\n}", "unexpected number literal at line 3 column 7; expected ':'"},
      {"[1,", "unexpected end of input at line 1 column 4; expected '[', '{', or a literal"},
      {"", "unexpected end of input at line 1 column 1; expected '[', '{', or a literal"},
      {"\xEF\xBB\xBF{}", "expected value at line 1 column 1"},
  };
  for (const auto& [text, message] : cases) {
    const auto parsed = base::parse_json(text);
    ASSERT_FALSE(parsed) << text;
    EXPECT_EQ(parsed.error().inner(), message) << text;
    EXPECT_EQ(parsed.error().display(), "JSON error: " + message);
  }
}

TEST(JsonStrings, TextsAppendedInARowReadAsEachAlone) {
  const std::vector<std::string> texts = {
      "",
      "plain",
      "Привет, мир",
      "quote \" and backslash \\",
      "tab\tnew\nline\r",
      std::string("nul \0 byte", 10),
      "\x01\x1f\x7f",
      "emoji \xF0\x9F\x98\x80",
  };
  std::string joined;
  for (const auto& text : texts) {
    const auto start = joined.size();
    base::append_json_string(joined, text);
    EXPECT_EQ(joined.substr(start), base::to_compact(base::Json(text))) << text;
  }
}

}  // namespace
