#include "core/instance/orderings.hpp"

#include <gtest/gtest.h>

namespace {

using base::Json;

std::vector<std::string> names_of(const std::vector<Json>& elements, const char* key) {
  std::vector<std::string> out;
  for (const auto& element : elements) out.push_back(element.is_object() ? element.value(key, std::string("?")) : "?");
  return out;
}

TEST(Orderings, GameVersionsNewestFirst) {
  std::vector<std::string> versions = {"1.20", "1.20.9",    "1.02",   "23w45a", "1.20.10",       "1.2",  "1.20.1",
                                       "1.21", "1.20-pre1", "1.20.6", "",       "99999999999.1", "1.20."};
  core::sort_game_versions(versions);
  // "20-pre1" carries text after the same number as "20", so it ranks above every 1.20.x.
  const std::vector<std::string> expected = {"23w45a", "1.21",          "1.20-pre1", "1.20.10", "1.20.9",
                                             "1.20.6", "1.20.1",        "1.20.",     "1.20",    "1.02",
                                             "1.2",    "99999999999.1", ""};
  EXPECT_EQ(versions, expected);
}

TEST(Orderings, ServerListByStampWithMalformedStampsAsNever) {
  std::vector<Json> entries = {
      {{"ip", "zero-a"}, {"last_played", 0}},
      {{"ip", "text"}, {"last_played", "500"}},
      {{"ip", "newest"}, {"last_played", 900}},
      {{"ip", "negative"}, {"last_played", -5}},
      {{"ip", "fraction"}, {"last_played", 7.5}},
      {{"ip", "older"}, {"last_played", 100}},
      {{"ip", "missing"}},
      Json("not an object"),
  };
  core::sort_server_list_by_last_played(entries);
  EXPECT_EQ(names_of(entries, "ip"),
            (std::vector<std::string>{"newest", "older", "zero-a", "text", "negative", "fraction", "missing", "?"}));
}

TEST(Orderings, RecentServersKeepTheOrderOfEqualStamps) {
  std::vector<config::RecentServer> servers = {{.ip = "never-1"},
                                               {.ip = "b", .last_played = 5},
                                               {.ip = "never-2"},
                                               {.ip = "a", .last_played = 5},
                                               {.ip = "c", .last_played = 9}};
  core::sort_recent_servers(servers);
  std::vector<std::string> ips;
  for (const auto& server : servers) ips.push_back(server.ip);
  EXPECT_EQ(ips, (std::vector<std::string>{"c", "b", "a", "never-1", "never-2"}));
}

TEST(Orderings, HitsByLowerCasedTitleInCodePointOrder) {
  std::vector<Json> hits = {{{"title", "Яблоко"}}, {{"title", "mod 2"}}, {{"title", "Élan"}}, {{"title", "apple"}},
                            {{"title", "mod 10"}}, {{"title", "Apple"}}, {{"title", 42}},     {{"title", "арбуз"}}};
  core::sort_hits_by_title(hits);
  std::vector<std::string> titles;
  for (const auto& hit : hits) titles.push_back(hit["title"].is_string() ? hit["title"].get<std::string>() : "(none)");
  EXPECT_EQ(titles,
            (std::vector<std::string>{"(none)", "apple", "Apple", "mod 10", "mod 2", "Élan", "арбуз", "Яблоко"}));
}

TEST(Orderings, NamesByLengthAndByByte) {
  std::vector<std::string> by_length = {"1.20.1", "1.20.1-forge", "1.20.1-ёж", "1.20.1-abc"};
  core::sort_by_u64_desc(by_length);
  // "ё" is two bytes, so "1.20.1-ёж" is as long as "1.20.1-abcd" would be.
  EXPECT_EQ(by_length, (std::vector<std::string>{"1.20.1-forge", "1.20.1-ёж", "1.20.1-abc", "1.20.1"}));

  std::vector<std::string> folders = {"mods", "Saves", "resourcepacks", "Config", "мир"};
  core::sort_subfolder_names(folders);
  EXPECT_EQ(folders, (std::vector<std::string>{"Config", "Saves", "mods", "resourcepacks", "мир"}));
}

}  // namespace
