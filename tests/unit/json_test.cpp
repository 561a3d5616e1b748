/*
 * Pins down the JSON wrapper from three sides: the wording of its parse errors, the escaping done
 * when a string is appended to a buffer, and the limit on how many values a text of a given size
 * may hold. Failures are read from the result of base::parse_json, whose inner() gives the bare
 * message and display() the same message behind "JSON error: ".
 */
#include "base/json.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

namespace {

TEST(JsonSyntax, FaultsNameWhatAndWhereWithoutTheLibrarysFraming) {
  // Lines and columns count from 1, and an unexpected end is reported one past the last character:
  // "[1," has three characters, so column 4. In the third text the stray 2 follows two spaces, the
  // quoted b and a space, hence column 7. A byte order mark is refused, not skipped.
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
  // The explicit length 10 keeps the bytes after the NUL; built from the bare literal, the string
  // would end after "nul ".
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
    // The buffer is not cleared between texts, so each comparison has to start where this text was
    // appended.
    const auto start = joined.size();
    base::append_json_string(joined, text);
    EXPECT_EQ(joined.substr(start), base::to_compact(base::Json(text))) << text;
  }
}

// What a document costs in memory is bounded by its size: texts of millions of empty values, within any
// limit on bytes, are refused as they are read, and the services' real shapes at their largest read.
TEST(JsonCost, DocumentsOfEmptyValuesAreRefusedAndRealShapesRead) {
  // Joins count items with commas. Two million zeros come to 4,000,001 bytes and the 4000 at the
  // end to 8,001, about two bytes a value in both; only the long text is refused, so the limit
  // cannot be a bare ratio.
  const auto repeated = [](std::string_view open, std::string_view item, std::size_t count, std::string_view close) {
    std::string text(open);
    for (std::size_t i = 0; i < count; ++i) text.append(i == 0 ? "" : ",").append(item);
    return text.append(close);
  };
  const std::vector<std::pair<std::string, std::string>> refused = {
      {"a million empty objects", repeated("[", "{}", 1'000'000, "]")},
      {"two million zeros", repeated("[", "0", 2'000'000, "]")},
      {"a million empty lists", repeated("[", "[]", 1'000'000, "]")},
      {"members of empty objects", repeated("{", "\"\":{}", 500'000, "}")},
      {"objects of one short member", repeated("[", "{\"a\":0}", 500'000, "]")},
  };
  for (const auto& [what, text] : refused) {
    for (const auto positions : {base::Positions::dropped, base::Positions::kept}) {
      const auto parsed = base::parse_json(text, positions);
      ASSERT_FALSE(parsed) << what;
      EXPECT_EQ(parsed.error().inner(), "too many values for a document of " + std::to_string(text.size()) + " bytes")
          << what;
    }
  }

  // An asset index and a version manifest as the services write them, ten times the real ones.
  std::string index = "{\"objects\":{";
  std::string manifest = R"({"latest":{"release":"1.21.4","snapshot":"24w46a"},"versions":[)";
  for (int i = 0; i < 40'000; ++i) {
    // Doubled braces are fmt's escape for literal ones, and {:040x} pads the number to the 40 hex
    // digits of a SHA-1.
    index +=
        (i ? "," : "") + fmt::format(R"("minecraft/sounds/ambient/cave/cave{}.ogg":{{"hash":"{:040x}","size":{}}})", i,
                                     i * 7919, 1000 + i);
    manifest +=
        (i ? "," : "") +
        fmt::format(
            R"({{"id":"1.{}","type":"release","url":"https://piston-meta.mojang.com/v1/packages/{:040x}/1.{}.json","time":"2024-12-03T10:24:48+00:00","releaseTime":"2024-12-03T10:12:57+00:00","sha1":"{:040x}","complianceLevel":1}})",
            i, i, i, i);
  }
  index += "}}";
  manifest += "]}";
  for (const auto& text : {index, manifest}) {
    EXPECT_TRUE(base::parse_json(text)) << text.substr(0, 80);
    EXPECT_TRUE(base::parse_json(text, base::Positions::kept)) << text.substr(0, 80);
  }
  // A small text may always hold a few thousand values.
  EXPECT_TRUE(base::parse_json(repeated("[", "0", 4000, "]")));
}

}  // namespace
