#include <gtest/gtest.h>

#include "base/record.hpp"
#include "base/text.hpp"
#include "core/updater/apply.hpp"
#include "core/updater/manifest.hpp"
#include "core/updater/version.hpp"

namespace {

using core::current_launcher_version;

TEST(VersionNumbers, KeepDigitsAndDotsAndReadEachPieceAs32Bits) {
  const std::pair<std::string_view, std::vector<std::uint32_t>> cases[] = {
      {"1.0.9-beta.7", {1, 0, 9, 7}},
      {"1.0.9-rc1", {1, 0, 91}},
      {"v2", {2}},
      {"007.1", {7, 1}},
      {"1..0.9.8", {1, 0, 9, 8}},
      {"99999999999.1", {1}},
      {"4294967295.4294967296", {4294967295u}},
      {"версия 1.2 (сборка)", {1, 2}},
      {"beta", {}},
      {"", {}},
  };
  for (const auto& [text, numbers] : cases) EXPECT_EQ(core::parse_version_numbers(text), numbers) << text;
}

TEST(SemanticVersion, AcceptsOnlyTheStrictForm) {
  for (const std::string_view valid : {"1.0.9", "1.0.9-beta.7", "0.0.0-0", "1.2.3-rc.1+build.5", "1.2.3+sha.ab12"})
    EXPECT_TRUE(core::parse_semantic_version(valid)) << valid;
  for (const std::string_view invalid :
       {"1.0", "1.0.9.7", "01.0.0", "1.0.0-01", "1.0.0-", "1.0.0+", "1.0.0-a..b", "v1.0.0", "1.0.0-β", " 1.0.0"})
    EXPECT_FALSE(core::parse_semantic_version(invalid)) << invalid;
}

TEST(VersionComparison, SemanticWhenBothAreElseByNumberLists) {
  ASSERT_EQ(current_launcher_version, "1.0.9-beta.7");
  const std::pair<std::string_view, bool> cases[] = {
      // Both semantic: a release is newer than its pre-releases, and identifiers order as they should.
      {"1.0.9", true},
      {"1.0.8-rc1", false},
      {"1.0.9-beta.7", false},
      {"1.0.9-beta.7+build.9", false},
      {"1.0.9-beta.10", true},
      {"1.0.9-beta.7.1", true},
      {"1.0.9-alpha", false},
      {"1.0.9-rc1", true},
      {"1.0.10-beta.1", true},
      {"2.0.0-alpha", true},
      // Not semantic: the number lists decide.
      {"1.0.9.7.0", true},
      {"1.0.9.7", false},
      {"1.0", false},
      {"v2", true},
      {"1..0.9.8", true},
      {"99999999999.1", false},
      {"nightly", false},
  };
  for (const auto& [candidate, newer] : cases)
    EXPECT_EQ(core::is_newer_version(candidate, current_launcher_version), newer) << candidate;
  // The same lists without a semantic side: 1.0.9 is a prefix of 1.0.9.7, so not newer.
  EXPECT_FALSE(core::is_newer_version("1.0.9", "1.0.9.7"));
  EXPECT_TRUE(core::is_newer_version("1.0.9", "1.0.8.7"));
}

TEST(PowerShellQuoting, DoublesEverySingleQuoteItTakesForOne) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"C:\\Users\\O'Neil\\Лаунчер.exe", "C:\\Users\\O''Neil\\Лаунчер.exe"},
      {"‘a’ ‚b‛", "‘‘a’’ ‚‚b‛‛"},
      {"''", "''''"},
      {"“double” \"quotes\" stay", "“double” \"quotes\" stay"},
      {"", ""},
  };
  for (const auto& [text, quoted] : cases) EXPECT_EQ(core::quote_for_powershell(text), quoted) << text;
}

TEST(PowerShellScript, CopiesOverTheProgramAndStartsIt) {
  EXPECT_EQ(core::replacement_script("C:\\d\\upd'ate.exe", "C:\\Игры\\it’s\\pellisar-launcher.exe"),
            "Start-Sleep -Seconds 2; Copy-Item -LiteralPath 'C:\\d\\upd''ate.exe' -Destination "
            "'C:\\Игры\\it’’s\\pellisar-launcher.exe' -Force; Start-Process -FilePath "
            "'C:\\Игры\\it’’s\\pellisar-launcher.exe'");
}

TEST(PowerShellScript, GoesAsBase64OfUtf16CodeUnitsAfterTheOptions) {
  const auto arguments = core::powershell_arguments("a'é😀");
  ASSERT_EQ(arguments.size(), 6u);
  EXPECT_EQ(std::vector(arguments.begin(), arguments.end() - 1),
            (std::vector<std::string>{"-NoProfile", "-NonInteractive", "-WindowStyle", "Hidden", "-EncodedCommand"}));
  // Little-endian units without a byte-order mark; the emoji is a surrogate pair.
  const std::string units("a\0'\0\xE9\0\x3D\xD8\x00\xDE", 10);
  EXPECT_EQ(base::base64_decode(arguments.back()), units);
  EXPECT_EQ(arguments.back(), "YQAnAOkAPdgA3g==");
}

TEST(UpdateFileName, IsOneFileNameInTheUpdatesFolder) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"https://h/releases/pellisar-1.1.exe", "pellisar-1.1.exe"},
      {"https://h/releases/", "pellisar-launcher-update.exe"},
      {"https://h/dl/setup.exe?token=ab&x=1", "setup.exe"},
      {"https://h/dl/latest", "latest.exe"},
      {"https://h/dl/my build", "my build.exe"},
      {"https://h/dl/  padded.exe  ", "padded.exe"},
      {"https://h/dl/release.", "release..exe"},
      {"https://h/dl/.hidden", ".hidden.exe"},
      {"https://h/dl/pellisar-1.2", "pellisar-1.2"},
      {"https://h/dl/..\\..\\evil.exe", "pellisar-launcher-update.exe"},
      {"https://h/dl/c:evil.exe", "pellisar-launcher-update.exe"},
      {"no-slash", "no-slash.exe"},
  };
  for (const auto& [url, name] : cases) EXPECT_EQ(core::update_file_name_from_url(url), name) << url;
}

TEST(UpdateRoute, OnlyWindowsWaitsForTheProcessToEnd) {
  EXPECT_EQ(core::update_route("windows"), core::UpdateRoute::copy_after_exit);
  EXPECT_EQ(core::update_route("linux"), core::UpdateRoute::replace_running_program);
}

constexpr std::string_view release_entry = R"({"url": "https://h/r", "size": 10, "sha256": "AB"})";

std::string manifest_with(std::string_view version, std::string_view platforms) {
  return "{\"version\": \"" + std::string(version) + "\", \"platforms\": " + std::string(platforms) + "}";
}

TEST(UpdateManifest, ReadsOptionalKeysAsNullAndIgnoresUnknownOnes) {
  const auto manifest = base::parse_as<core::UpdateManifest>(
      R"({"version": "2.0.0", "release_date": null, "extra": [1],
          "platforms": {"windows": {"url": "https://h/w.exe", "size": 7}, "linux": {"url": "u", "size": 0, "sha256": null}}})");
  ASSERT_TRUE(manifest) << manifest.error().display();
  EXPECT_EQ(manifest->changelog, std::nullopt);
  EXPECT_EQ(manifest->platforms.at("windows").sha256, std::nullopt);
  EXPECT_EQ(base::to_json_value(manifest->platforms.at("windows")),
            base::Json::parse(R"({"sha256": null, "size": 7, "url": "https://h/w.exe"})"));
}

TEST(UpdateManifest, RefusesAnyEntryThatIsNotARelease) {
  const std::pair<std::string, std::string_view> cases[] = {
      {R"({"platforms": {}})", "missing field `version`"},
      {R"({"version": "2.0.0"})", "missing field `platforms`"},
      {R"({"version": "2.0.0", "version": "2.0.1", "platforms": {}})", "duplicate field `version`"},
      {manifest_with("2.0.0", R"({"windows": {"url": "u", "size": -1}})"), "invalid"},
      {manifest_with("2.0.0", R"({"windows": {"url": "u", "size": 1.5}})"), "invalid"},
      {manifest_with("2.0.0", R"({"windows": {"url": "u", "size": 1}, "macos": {"size": 1}})"), "missing field `url`"},
      {manifest_with("2.0.0", "[]"), "invalid type"},
  };
  for (const auto& [text, complaint] : cases) {
    const auto manifest = base::parse_as<core::UpdateManifest>(text);
    ASSERT_FALSE(manifest) << text;
    EXPECT_NE(manifest.error().inner().find(complaint), std::string::npos) << manifest.error().inner();
  }
}

TEST(UpdateManifest, OffersOnlyANewerBuildWithAnEntryForThisSystem) {
  const auto read = [](std::string_view version, std::string_view platforms) {
    return *base::parse_as<core::UpdateManifest>(manifest_with(version, platforms));
  };
  const std::string both =
      "{\"windows\": " + std::string(release_entry) + ", \"linux\": " + std::string(release_entry) + "}";
  EXPECT_TRUE(core::offered_update(read("1.1.0", both), "linux"));
  EXPECT_TRUE(core::offered_update(read("1.1.0", both), "windows"));
  EXPECT_FALSE(core::offered_update(read("1.0.9-beta.7", both), "linux"));
  EXPECT_FALSE(core::offered_update(read("1.1.0", "{\"Windows\": " + std::string(release_entry) + "}"), "windows"));
  EXPECT_FALSE(core::offered_update(read("1.1.0", "{\"linux\": " + std::string(release_entry) + "}"), "windows"));

  const auto offered = core::offered_update(read("1.1.0", "{\"linux\": " + std::string(release_entry) + "}"), "linux");
  ASSERT_TRUE(offered);
  EXPECT_EQ(offered->release.url, "https://h/r");
  EXPECT_EQ(offered->manifest.version, "1.1.0");
}

}  // namespace
