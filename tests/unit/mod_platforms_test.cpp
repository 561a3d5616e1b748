/*
 * Checks the conversions between the launcher's own terms and those of Modrinth and CurseForge:
 * search filters and sort names, version records built from file records, fingerprints, and file
 * names without their disabled mark. Nearly all of it is plain input against expected output, with
 * no network. The one test that reads outside files takes their folder from an environment
 * variable and skips itself when that is not set.
 */
#include <cstdlib>
#include <fstream>
#include <regex>

#include <gtest/gtest.h>

#include "base/files.hpp"
#include "core/curseforge/client.hpp"
#include "core/curseforge/fingerprint.hpp"
#include "core/modrinth/client.hpp"
#include "core/mods/content.hpp"

namespace {

using base::Json;

TEST(ModrinthSearch, FacetsGroupEachFilterAndLeaveOutEmptyOnes) {
  // Each filter value gets an inner list of its own, the two categories included. Modrinth joins
  // the outer lists with "and" and the entries of an inner list with "or", so putting both
  // categories in one list would widen the search. The loader is sent as a category too.
  const core::SearchQuery full{
      .project_type = "shader", .game_version = "1.20.1", .loader = "iris", .categories = {"realistic", "cartoon"}};
  EXPECT_EQ(core::modrinth::search_facets(full),
            Json::parse(R"([["project_type:shader"],["versions:1.20.1"],["categories:iris"],
                            ["categories:realistic"],["categories:cartoon"]])"));
  EXPECT_EQ(core::modrinth::search_facets({.project_type = "mod"}), Json::parse(R"([["project_type:mod"]])"));
}

TEST(ModrinthSearch, SortsMapToIndexesAndNameOrAuthorOrderThePage) {
  // Neither "name" nor an empty sort has an index of its own, so both fall back to relevance;
  // order_page then sorts the fetched page by name.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"relevance", "relevance"}, {"popularity", "follows"}, {"rating", "follows"}, {"downloads", "downloads"},
      {"updated", "updated"},     {"newest", "newest"},      {"name", "relevance"}, {"", "relevance"}};
  for (const auto& [sort, index] : cases) EXPECT_EQ(core::modrinth::search_index(sort), index) << sort;

  // Built anew for each case, since order_page sorts the vector in place. The third hit has no
  // title, and titles() shows it as "-".
  const auto page = [] {
    return std::vector<Json>{
        {{"title", "beta"}, {"author", "Zed"}}, {{"title", "Alpha"}, {"author", "amy"}}, {{"author", "Mia"}}};
  };
  auto titles = [](const std::vector<Json>& hits) {
    std::vector<std::string> out;
    for (const auto& hit : hits) out.push_back(hit.value("title", "-"));
    return out;
  };
  auto by_name = page();
  core::modrinth::order_page(by_name, "name", false);
  // A hit without a title sorts ahead of those that have one.
  EXPECT_EQ(titles(by_name), (std::vector<std::string>{"-", "Alpha", "beta"}));
  auto by_author_descending = page();
  core::modrinth::order_page(by_author_descending, "author", true);
  // Case is ignored: descending gives Zed, Mia, amy. Comparing bytes would put amy first, as
  // lower-case letters come after capitals.
  EXPECT_EQ(titles(by_author_descending), (std::vector<std::string>{"beta", "-", "Alpha"}));
  auto untouched = page();
  // For a sort the service handles itself, the page keeps its order, even with descending set.
  core::modrinth::order_page(untouched, "downloads", true);
  EXPECT_EQ(untouched, page());
}

TEST(CurseForgeSearch, ClassesLoadersAndSortFieldsAreItsNumbers) {
  using namespace core::curseforge;
  const std::vector<std::pair<std::string, int>> classes = {
      {"mod", 6}, {"modpack", 4471}, {"resourcepack", 12}, {"shader", 6552}, {"datapack", 6945}};
  for (const auto& [type, id] : classes) EXPECT_EQ(class_id(type), id) << type;
  // An unknown type or an empty loader gives nullopt, whereas an unknown sort below falls back to
  // field 1, the one for relevance.
  EXPECT_EQ(class_id("plugin"), std::nullopt);
  const std::vector<std::pair<std::string, int>> loaders = {{"forge", 1}, {"Fabric", 4}, {"quilt", 5}, {"neoforge", 6}};
  for (const auto& [loader, id] : loaders) EXPECT_EQ(mod_loader_type(loader), id) << loader;
  EXPECT_EQ(mod_loader_type(""), std::nullopt);
  const std::vector<std::pair<std::string, int>> sorts = {{"relevance", 1}, {"popularity", 2}, {"updated", 3},
                                                          {"name", 4},      {"author", 5},     {"downloads", 6},
                                                          {"rating", 12},   {"unknown", 1}};
  for (const auto& [sort, field] : sorts) EXPECT_EQ(sort_field(sort), field) << sort;
}

TEST(CurseForgeFiles, GameVersionsSplitIntoVersionsLoadersAndSides) {
  // CurseForge mixes versions, loaders and sides in one list. Loaders and sides come out in lower
  // case, the snapshot 23w13a counts as a game version, and "Java 17" and the number 5 land in
  // none of the three.
  const auto tags = core::curseforge::split_game_versions(
      Json::parse(R"(["1.20.1","Forge","NeoForge","Client","1.20","Server","Java 17","23w13a",5])"));
  EXPECT_EQ(tags.game_versions, (std::vector<std::string>{"1.20.1", "1.20", "23w13a"}));
  EXPECT_EQ(tags.loaders, (std::vector<std::string>{"forge", "neoforge"}));
  EXPECT_EQ(tags.sides, (std::vector<std::string>{"client", "server"}));
}

TEST(CurseForgeFiles, AFileReadsAsAModrinthVersionEvenWithoutADownloadAddress) {
  // The numeric ids become text, as Modrinth writes them. A null downloadUrl becomes an empty url,
  // so the file stays listed and callers must check for that before fetching.
  const auto version = core::curseforge::version_from_file(Json::parse(R"({
      "id": 4835191, "modId": 328085, "displayName": "Create 0.5.1", "fileName": "create.jar", "downloadUrl": null,
      "gameVersions": ["Fabric", "1.20.1"], "hashes": [{"value": "ABC", "algo": 2}, {"value": "DEF", "algo": 1}]})"));
  EXPECT_EQ(version["id"], "4835191");
  EXPECT_EQ(version["project_id"], "328085");
  EXPECT_EQ(version["loaders"], Json::parse(R"(["fabric"])"));
  EXPECT_EQ(version["files"][0]["url"], "");
  EXPECT_EQ(version["files"][0]["filename"], "create.jar");
  // The entry with algo 1 is the one taken, though it stands second, and its value is lowered from
  // "DEF" to "def".
  EXPECT_EQ(core::curseforge::sha1_of(
                Json::parse(R"({"hashes": [{"value": "ABC", "algo": 2}, {"value": "DEF", "algo": 1}]})")),
            "def");
}

// Values worked out by a second implementation of the algorithm, which matches a fingerprint
// CurseForge published for a file of its own.
TEST(CurseForgeFingerprint, SkipsWhitespaceAndMatchesKnownValues) {
  // "abc" and "a b\tc\r\n" differ by four whitespace bytes yet share a value, so neither those
  // bytes nor their number may enter the hash. An empty input has a value as well.
  const std::vector<std::pair<std::string, std::uint32_t>> cases = {
      {"A mod of our own,\n\twith tabs\r\nand spaces.", 3724453068u},
      {"abc", 1621425345u},
      {"a b\tc\r\n", 1621425345u},
      {"abcd", 3376380438u},
      {"", 1540447798u},
  };
  for (const auto& [bytes, expected] : cases) EXPECT_EQ(core::curseforge::fingerprint(bytes), expected) << bytes;
}

// The published file, when a folder of recorded service answers is at hand: its name holds its fingerprint.
TEST(CurseForgeFingerprint, MatchesThePublishedFileWhenItIsAtHand) {
  const char* samples = std::getenv("PELLISAR_SAMPLES");
  if (!samples) GTEST_SKIP() << "PELLISAR_SAMPLES names no folder of recorded answers";
  const std::regex name(R"(fingerprint-(\d+)\.txt)");
  int checked = 0;
  for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(samples) / "curseforge")) {
    std::smatch match;
    const auto file_name = entry.path().filename().string();
    // Other recordings in the folder are passed over; from a matching name the digits are the
    // expected value, so fingerprint-123.txt would have to hash to 123.
    if (!std::regex_match(file_name, match, name)) continue;
    EXPECT_EQ(core::curseforge::file_fingerprint(entry.path()), std::stoul(match[1].str())) << file_name;
    ++checked;
  }
  // With the variable set but no matching file, the test fails instead of passing with nothing
  // checked.
  EXPECT_GT(checked, 0);
}

TEST(ContentNames, CleanNamesDropEveryDisabledMark) {
  // The mark goes wherever it stands, not just at the end, and as often as it occurs. A name made
  // of nothing else becomes empty, which callers have to expect.
  const std::vector<std::pair<std::string, std::string>> cases = {{"sodium.jar.disabled", "sodium.jar"},
                                                                  {"a.disabled.jar", "a.jar"},
                                                                  {"x.disabled.disabled", "x"},
                                                                  {"plain.jar", "plain.jar"},
                                                                  {".disabled", ""}};
  for (const auto& [name, clean] : cases) EXPECT_EQ(core::mods::strip_disabled_suffix(name), clean) << name;
}

}  // namespace
