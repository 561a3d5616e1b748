/*
 * Parses content metadata and pack source records and compares both the values and the exact fault
 * messages, positions included. A helper wraps one record into a one-entry folder map, so the
 * columns in the messages count from the start of that map and not from the record. The later
 * tests cover whole maps, where a repeated file name is allowed but one bad record refuses
 * everything, and the tag that selects the kind of pack source.
 */
#include "core/instance/content_meta.hpp"

#include <gtest/gtest.h>

#include "base/record.hpp"
#include "config/record_files.hpp"

namespace {

// One record as a content metadata file holds it, under a file name.
std::string outcome(std::string_view record) {
  // Gives the title on success and the bare fault message otherwise, so one table can hold both.
  // The wrapper puts 9 characters before the record: the 17 characters of the four-element array
  // end at column 26.
  const auto read = core::parse_mod_meta_map(R"({"f.jar":)" + std::string(record) + "}");
  return read ? read->at("f.jar").title : read.error().inner();
}

TEST(ContentMeta, OneRecordFromTextAndItsFaults) {
  // A record may be an object with named fields or an array of exactly five values in order.
  // Unknown fields such as extra are passed over, names are matched by case, and null does not
  // stand for an empty string.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {R"({"project_id":"p","version_id":"v","title":"Натура","icon_url":"","version_name":"1","extra":{"x":[1]}})",
       "Натура"},
      {R"(["p","v","Массив","i","1"])", "Массив"},
      {R"(["p","v","t","i"])", "invalid length 4, expected struct ModMeta with 5 elements at line 1 column 26"},
      {R"({"project_id":"p","version_id":"v","title":"t","icon_url":null,"version_name":"1"})",
       "invalid type: null, expected a string at line 1 column 71"},
      {R"({"project_id":"p","version_id":"v","Title":"t","icon_url":"","version_name":"1"})",
       "missing field `title` at line 1 column 89"},
      {R"({"project_id":"p","version_id":"v","title":"t","title":"t","icon_url":"","version_name":"1"})",
       "duplicate field `title` at line 1 column 67"},
      {R"("text")", "invalid type: string \"text\", expected struct ModMeta at line 1 column 15"},
      // Of two faults, the first in the text is named, whatever the order of the keys.
      {R"({"version_name":1,"icon_url":2,"project_id":"p","version_id":"v","title":"t"})",
       "invalid type: integer `1`, expected a string at line 1 column 26"},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(outcome(text), expected) << text;
}

TEST(ContentMeta, FolderMapsKeepTheLaterNameOrFailWhole) {
  // A file name that occurs twice keeps its last record, unlike a field repeated inside one
  // record, which is a fault.
  const auto map = core::parse_mod_meta_map(
      R"({"a.jar":["p","v","first","i","1"],"b.jar":["p","v","b","i","1"],"a.jar":["p","v","second","i","1"]})");
  ASSERT_TRUE(map) << map.error().display();
  EXPECT_EQ(map->size(), 2u);
  EXPECT_EQ(map->at("a.jar").title, "second");

  // The second array is one value short. The good entry beside it does not save the map: the
  // result is a failure, not a map with one entry.
  const base::Json folder = {{"good.jar", {"p", "v", "t", "i", "1"}}, {"bad.jar", {"p", "v", "t", "i"}}};
  EXPECT_FALSE(core::mod_meta_from_value(folder));
}

// The kind of a pack source is one of three exact tags, wherever `source` stands.
TEST(ContentMeta, PackSourceKindsAreExactTags) {
  const auto custom =
      base::parse_as<config::PackSource>(R"({"pack_url":"u","installed_mrpack_sha1":"s",  "source" : "custom"})");
  ASSERT_TRUE(custom) << custom.error().display();
  EXPECT_EQ(custom->source(), "custom");
  // Neither letter case nor a blank inside the quotes is forgiven. The column is where the
  // offending value ends, or the object's end when the tag is missing.
  const std::vector<std::pair<std::string, std::string>> refused = {
      {R"({"source":"Modrinth"})",
       "unknown variant `Modrinth`, expected one of `modrinth`, `curseforge`, `custom` at line 1 column 20"},
      {R"({"source":" modrinth"})",
       "unknown variant ` modrinth`, expected one of `modrinth`, `curseforge`, `custom` at line 1 column 21"},
      {R"({"source":5})", "invalid type: integer `5`, expected variant identifier at line 1 column 11"},
      {R"({"project_id":"p"})", "missing field `source` at line 1 column 18"},
  };
  for (const auto& [text, message] : refused)
    EXPECT_EQ(base::parse_as<config::PackSource>(text).error().inner(), message) << text;
  // A value that is already parsed has no text position left, so the same fault comes without its
  // line and column.
  EXPECT_EQ(config::pack_source_from_json(base::Json{{"source", 5}}).error().inner(),
            "invalid type: integer `5`, expected variant identifier");
}

}  // namespace
