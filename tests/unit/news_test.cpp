#include <gtest/gtest.h>

#include "base/record.hpp"
#include "core/news/news.hpp"

namespace {

std::vector<std::string> sorted_ids(std::string_view list) {
  auto items = base::parse_as<std::vector<core::NewsItem>>(list);
  EXPECT_TRUE(items) << items.error().display();
  core::sort_news(*items);
  std::vector<std::string> ids;
  for (const auto& item : *items) ids.push_back(item.id);
  return ids;
}

std::string item(std::string_view id, std::string_view date, std::string_view extra = "") {
  return "{\"id\": \"" + std::string(id) + "\", \"title\": \"t\", \"body\": \"b\", \"date\": \"" + std::string(date) +
         "\"" + std::string(extra) + "}";
}

TEST(NewsOrder, PinnedFirstThenNewestByDateBytesKeepingTiesInServiceOrder) {
  const std::string list = "[" + item("old-pinned", "2023-01-01", R"(, "pinned": true)") + "," +
                           item("new", "2024-06-01") + "," + item("new-pinned", "2023-02-01", R"(, "pinned": true)") +
                           "," + item("tie-1", "2024-05-01", R"(, "pinned": false)") + "," +
                           item("tie-2", "2024-05-01", R"(, "pinned": null, "tag": "x")") + "," +
                           item("narrow", "2024-5-02") + "," + item("longer", "2024-05-01T10:00") + "]";
  EXPECT_EQ(sorted_ids(list),
            (std::vector<std::string>{"new-pinned", "old-pinned", "narrow", "new", "longer", "tie-1", "tie-2"}));
}

TEST(NewsOrder, ComparesNonAsciiDatesAsUnsignedBytes) {
  // "я" starts with byte 0xD1, which sorts above every ASCII byte.
  EXPECT_EQ(sorted_ids("[" + item("ascii", "2024-z") + "," + item("cyrillic", "2024-я") + "]"),
            (std::vector<std::string>{"cyrillic", "ascii"}));
}

TEST(NewsItem, WritesAllSevenKeysWithAbsentOnesAsNull) {
  const auto items = base::parse_as<std::vector<core::NewsItem>>("[" + item("a", "d", R"(, "unknown": 1)") + "]");
  ASSERT_TRUE(items);
  EXPECT_EQ(base::to_json_value(items->at(0)), base::Json::parse(R"({"id": "a", "title": "t", "body": "b",
      "image": null, "date": "d", "tag": null, "pinned": null})"));
}

TEST(NewsItem, OneBadItemFailsTheWholeList) {
  const std::pair<std::string, std::string_view> cases[] = {
      {R"([{"id": "a", "title": "t", "body": "b"}])", "missing field `date`"},
      {"[" + item("a", "d", R"(, "pinned": "yes")") + "]", "invalid type"},
      {"[" + item("a", "d", R"(, "id": "b")") + "]", "duplicate field `id`"},
      {item("a", "d"), "invalid type"},
  };
  for (const auto& [text, complaint] : cases) {
    const auto items = base::parse_as<std::vector<core::NewsItem>>(text);
    ASSERT_FALSE(items) << text;
    EXPECT_NE(items.error().inner().find(complaint), std::string::npos) << items.error().inner();
  }
}

}  // namespace
