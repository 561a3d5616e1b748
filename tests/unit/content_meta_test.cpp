#include "core/instance/content_meta.hpp"

#include <gtest/gtest.h>

namespace {

std::string outcome(const base::Result<config::ModMeta>& read) { return read ? read->title : read.error().inner(); }

TEST(ContentMeta, OneRecordFromTextAndItsFaults) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {R"({"project_id":"p","version_id":"v","title":"Натура","icon_url":"","version_name":"1","extra":{"x":[1]}})",
       "Натура"},
      {R"(["p","v","Массив","i","1"])", "Массив"},
      {R"(["p","v","t","i"])", "invalid length 4, expected struct ModMeta with 5 elements"},
      {R"({"project_id":"p","version_id":"v","title":"t","icon_url":null,"version_name":"1"})",
       "invalid type: null, expected a string"},
      {R"({"project_id":"p","version_id":"v","Title":"t","icon_url":"","version_name":"1"})", "missing field `title`"},
      {R"({"project_id":"p","version_id":"v","title":"t","title":"t","icon_url":"","version_name":"1"})",
       "duplicate field `title`"},
      {R"("text")", "invalid type: string \"text\", expected struct ModMeta"},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(outcome(core::parse_mod_meta(text)), expected) << text;
}

TEST(ContentMeta, FolderMapsKeepTheLaterNameOrFailWhole) {
  const auto map = core::parse_mod_meta_map(
      R"({"a.jar":["p","v","first","i","1"],"b.jar":["p","v","b","i","1"],"a.jar":["p","v","second","i","1"]})");
  ASSERT_TRUE(map) << map.error().display();
  EXPECT_EQ(map->size(), 2u);
  EXPECT_EQ(map->at("a.jar").title, "second");

  const base::Json folder = {{"good.jar", {"p", "v", "t", "i", "1"}}, {"bad.jar", {"p", "v", "t", "i"}}};
  EXPECT_FALSE(core::mod_meta_from_value(folder));
}

TEST(ContentMeta, PackSourceKindsAreExactTags) {
  EXPECT_EQ(core::parse_pack_source_kind(R"(  "curseforge")").value(), core::PackSourceKind::curseforge);
  EXPECT_EQ(core::pack_source_kind_from_value("custom").value(), core::PackSourceKind::custom);
  const std::vector<std::pair<std::string, std::string>> refused = {
      {R"("Modrinth")", "unknown variant `Modrinth`, expected one of `modrinth`, `curseforge`, `custom`"},
      {R"(" modrinth")", "unknown variant ` modrinth`, expected one of `modrinth`, `curseforge`, `custom`"},
      {"3", "invalid type: integer `3`, expected variant identifier"},
      {"  ", "EOF while parsing a value"},
  };
  for (const auto& [text, message] : refused)
    EXPECT_EQ(core::parse_pack_source_kind(text).error().inner(), message) << text;
}

}  // namespace
