#include "core/auth/skins.hpp"

#include <gtest/gtest.h>

#include "base/text.hpp"

namespace {

using core::auth::decode_base64_strict;
using core::auth::decode_skin_textures;
using core::auth::ResolvedSkin;

base::Json profile_with(std::vector<base::Json> properties) { return {{"properties", std::move(properties)}}; }

base::Json textures_property(const base::Json& textures) {
  return {{"name", "textures"}, {"value", base::base64_encode(base::to_compact(textures))}};
}

TEST(Base64, NamesTheFaultAsThePagesShowIt) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"aGVsbG8=", ""},
      {"aGVsbG8", "Invalid padding"},
      {"aGVs\nbG8=", "Invalid symbol 10, offset 4."},
      {"data:image/jpeg;base64,AAAA", "Invalid symbol 58, offset 4."},
      {"aG=sbG8=", "Invalid symbol 61, offset 2."},
      {"aGVsb", "Invalid input length: 5"},
      {"aGVsbG9=", "Invalid last symbol 57, offset 6."},
      {"", ""},
  };
  for (const auto& [text, error] : cases) {
    const auto decoded = decode_base64_strict(text);
    if (error.empty()) {
      ASSERT_TRUE(decoded) << text;
      EXPECT_EQ(*decoded, *base::base64_decode(text));
    } else {
      ASSERT_FALSE(decoded) << text;
      EXPECT_EQ(decoded.error().display(), error) << text;
    }
  }
}

TEST(Textures, FindSkinAndModelInTheFirstTexturesProperty) {
  const base::Json slim = {
      {"textures", {{"SKIN", {{"url", "http://textures.example/a"}, {"metadata", {{"model", "slim"}}}}}}}};
  const base::Json classic = {{"textures", {{"SKIN", {{"url", "http://skinsystem.ely.by/skins/b.png"}}}}}};
  const base::Json shouting = {{"textures", {{"SKIN", {{"url", "u"}, {"metadata", {{"model", "SLIM"}}}}}}}};
  EXPECT_EQ(decode_skin_textures(profile_with({{{"name", "other"}}, textures_property(slim)})),
            (ResolvedSkin{"http://textures.example/a", true}));
  EXPECT_EQ(decode_skin_textures(profile_with({textures_property(classic)})),
            (ResolvedSkin{"https://skinsystem.ely.by/skins/b.png", false}));
  EXPECT_EQ(decode_skin_textures(profile_with({textures_property(shouting)})), (ResolvedSkin{"u", false}));

  // Only the first "textures" property counts, even when a later one would do.
  base::Json broken = {{"name", "textures"}, {"value", "not base64!"}};
  EXPECT_EQ(decode_skin_textures(profile_with({broken, textures_property(slim)})), std::nullopt);
  EXPECT_EQ(decode_skin_textures(profile_with({})), std::nullopt);
  EXPECT_EQ(decode_skin_textures(base::Json::array()), std::nullopt);
}

TEST(Textures, OnlyElyByPlainAddressesBecomeSecure) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"http://ely.by/storage/skins/a.png", "https://ely.by/storage/skins/a.png"},
      {"http://skinsystem.ely.by/skins/a.png", "https://skinsystem.ely.by/skins/a.png"},
      {"https://ely.by/a.png", "https://ely.by/a.png"},
      {"http://textures.example/a.png", "http://textures.example/a.png"},
      {"http://127.0.0.1:5000/skin.png", "http://127.0.0.1:5000/skin.png"},
  };
  for (const auto& [url, secure] : cases) EXPECT_EQ(core::auth::secure_skin_address(url), secure);
}

}  // namespace
