/*
 * Follows a modpack from its index to an updated instance. The first tests read and write index
 * entries and check which paths and addresses are accepted. The update tests then weigh three
 * things for each file, namely the record of the last install, the new index and the disk, where
 * plan_update sorts paths into downloads, kept and stale, and record_after_update makes the record
 * the next update starts from. A map stands in for the disk there; the last test writes to a real
 * temporary folder.
 */
#include <map>

#include <gtest/gtest.h>

#include "support.hpp"

#include "config/record_files.hpp"
#include "core/modpack/index.hpp"
#include "core/modpack/manifest.hpp"
#include "core/modpack/update_plan.hpp"

namespace {

using base::Json;
using namespace core::modpack;

// A null downloads argument means one default address made from the path, while an empty array is
// passed through as an entry with nothing to fetch. Without a sha1 the entry has no hashes object
// at all.
Json file_entry(const std::string& path, const std::string& sha1 = "", Json downloads = Json()) {
  Json entry = {{"path", path},
                {"downloads", downloads.is_null() ? Json::array({"https://files.invalid/" + path}) : downloads}};
  if (!sha1.empty()) entry["hashes"] = {{"sha1", sha1}, {"sha512", ""}};
  return entry;
}

std::vector<std::string> paths_of(const std::vector<IndexFile>& files) {
  std::vector<std::string> paths;
  for (const auto& file : files) paths.push_back(file.path);
  return paths;
}

TEST(PackIndex, ReadsTheGameAndTheFirstLoaderThatIsText) {
  // A loader is taken when its version is text, even empty text: neoforge with "" is chosen, while
  // fabric-loader with the number 15 is passed over for forge. With both usable, fabric wins,
  // though forge is written first. A missing or non-text minecraft gives 1.20.1, and no loader
  // gives vanilla.
  struct Case {
    Json dependencies;
    std::string game, loader, loader_version;
  } const cases[] = {
      {{{"minecraft", "1.20.4"}, {"fabric-loader", "0.15.11"}}, "1.20.4", "fabric", "0.15.11"},
      {{{"forge", "47.2.0"}, {"fabric-loader", "0.15.11"}}, "1.20.1", "fabric", "0.15.11"},
      {{{"fabric-loader", 15}, {"forge", "47.2.0"}}, "1.20.1", "forge", "47.2.0"},
      {{{"minecraft", 1}, {"neoforge", ""}}, "1.20.1", "neoforge", ""},
      {Json::object(), "1.20.1", "vanilla", ""},
      {"not an object", "1.20.1", "vanilla", ""},
  };
  for (const auto& c : cases) {
    const auto setup = game_setup_of({{"dependencies", c.dependencies}});
    EXPECT_EQ(setup.game_version, c.game) << c.dependencies;
    EXPECT_EQ(setup.loader, c.loader) << c.dependencies;
    EXPECT_EQ(setup.loader_version, c.loader_version) << c.dependencies;
  }
  // An index that is not even an object gives the defaults instead of an error.
  EXPECT_EQ(game_setup_of(Json::array()).loader, "vanilla");
}

// A pack is a stranger's file: none of these may be fetched into the instance.
TEST(PackIndex, KeepsOnlyPathsThatStayInsideAndAreNotTheLaunchersRecords) {
  // Backslashes count as separators and a colon is refused anywhere in a path. The launcher's own
  // records are recognised whatever the case, behind "./" and with trailing dots and spaces, which
  // Windows drops from names. They are reserved only at the top, so config/instance.json passes.
  // CON is a Windows device name, and the length 13 keeps the bytes after the NUL in the last
  // path.
  const Json index = {
      {"files",
       Json::array({file_entry("mods/ok.jar"), file_entry("mods\\back.jar"), file_entry("../escape.jar"),
                    file_entry("mods/../../escape.jar"), file_entry("/etc/passwd"), file_entry("\\\\server\\share\\x"),
                    file_entry("C:/x.jar"), file_entry("overrides/D:/x.jar"), file_entry("mods/a:b.jar"),
                    file_entry("instance.json"), file_entry("Pack_Source.JSON"), file_entry("./instance.json"),
                    file_entry("instance.json. ."), file_entry("mods/CON"), file_entry(". ./x"),
                    file_entry("config/instance.json"), file_entry(std::string("mods/nul\0.jar", 13))})}};
  EXPECT_EQ(paths_of(index_files(index)),
            (std::vector<std::string>{"mods/ok.jar", "mods\\back.jar", "config/instance.json"}));
}

TEST(PackIndex, TakesOnlyTheFirstDownloadAndOnlyWhenItIsText) {
  // Only c.jar can be fetched: a.jar has no address, b.jar's first address is a number and its
  // second is not tried, ../d.jar leaves the folder, and the last entry has no path.
  const Json index = {{"files", Json::array({file_entry("a.jar", "", Json::array()),
                                             file_entry("b.jar", "", Json::array({5, "https://files.invalid/b"})),
                                             file_entry("c.jar", "ABC"),
                                             file_entry("../d.jar", "DD"),
                                             {{"downloads", Json::array({"x"})}}})}};
  const auto files = index_files(index);
  ASSERT_EQ(paths_of(files), std::vector<std::string>{"c.jar"});
  EXPECT_EQ(files[0].sha1, "ABC");
  // The record keeps every entry with a path inside, downloadable or not, with the index's digest.
  const auto installed = installed_files_of(index);
  // The three are a.jar, b.jar and c.jar; the path outside and the entry without a path are left
  // out of the record too.
  ASSERT_EQ(installed.size(), 3u);
  // An entry without hashes is recorded with an empty digest, not skipped.
  EXPECT_EQ(installed[0], (config::InstalledFile{"a.jar", ""}));
  // A "files" value that is not a list reads as no files.
  EXPECT_TRUE(index_files({{"files", "none"}}).empty());
}

TEST(PackIndex, WritesTheHeaderFromTheInstanceRecord) {
  // Fabric and quilt are written with a "-loader" suffix, neoforge without one. A loader with an
  // empty version is left out altogether, and a missing game version becomes 1.20.1, the same
  // default game_setup_of uses when reading.
  const auto dependencies = [](Json instance) { return index_header(instance, "id")["dependencies"]; };
  EXPECT_EQ(dependencies({{"game_version", "1.20.4"}, {"loader", "fabric"}, {"loader_version", "0.15"}}),
            Json({{"minecraft", "1.20.4"}, {"fabric-loader", "0.15"}}));
  EXPECT_EQ(dependencies({{"loader", "quilt"}, {"loader_version", "0.2"}}),
            Json({{"minecraft", "1.20.1"}, {"quilt-loader", "0.2"}}));
  EXPECT_EQ(dependencies({{"loader", "neoforge"}, {"loader_version", "20.4"}}),
            Json({{"minecraft", "1.20.1"}, {"neoforge", "20.4"}}));
  EXPECT_EQ(dependencies({{"loader", "fabric"}, {"loader_version", ""}}), Json({{"minecraft", "1.20.1"}}));
  EXPECT_EQ(dependencies(Json::object()), Json({{"minecraft", "1.20.1"}}));
  // The id serves as the pack's name only when the instance record has none.
  EXPECT_EQ(index_header(Json::object(), "my-id")["name"], "my-id");
  EXPECT_EQ(index_header({{"name", "Сборка"}}, "my-id")["name"], "Сборка");
}

TEST(PackIndex, BuildsEntriesOnlyFromFilesThatCanBeFetched) {
  const Json version = {{"files", Json::array({{{"hashes", {{"sha1", "AAAA"}, {"sha512", "ffff"}}},
                                                {"url", "https://cdn.invalid/a.jar"},
                                                {"size", 10}}})}};
  // The digest picks the file, ignoring case: "AAAA" in the version matches "aaaa", and the entry
  // holds the lower-case form. The path is written as given, disabled mark included.
  const auto entry = modrinth_index_entry(version, "aaaa", "mods/a.jar.disabled");
  ASSERT_TRUE(entry);
  EXPECT_EQ((*entry)["path"], "mods/a.jar.disabled");
  EXPECT_EQ((*entry)["hashes"], Json({{"sha1", "aaaa"}, {"sha512", "ffff"}}));
  EXPECT_EQ((*entry)["env"], Json({{"client", "required"}, {"server", "required"}}));
  EXPECT_EQ((*entry)["fileSize"], 10);
  // A version whose first file has no digest gives nothing, even when a later one would match.
  const Json broken = {{"files", Json::array({{{"url", "x"}}, version["files"][0]})}};
  EXPECT_FALSE(modrinth_index_entry(broken, "aaaa", "a.jar"));

  // As in the version record, the digest comes from the algo 1 entry, lowered from "BB" to "bb".
  const Json curseforge = {{"downloadUrl", "https://edge.invalid/b.jar"},
                           {"fileLength", 7},
                           {"hashes", Json::array({{{"algo", 2}, {"value", "m"}}, {{"algo", 1}, {"value", "BB"}}})}};
  EXPECT_EQ((*curseforge_index_entry(curseforge, "mods/b.jar"))["hashes"]["sha1"], "bb");
  auto hidden = curseforge;
  // Without an address no entry can be built, since whoever installs the pack would have nothing
  // to fetch.
  hidden["downloadUrl"] = nullptr;
  EXPECT_FALSE(curseforge_index_entry(hidden, "mods/b.jar"));
}

TEST(PackIndex, LeavesRuntimesAndCachesOutOfExports) {
  // Only the first folder or name of the path decides, ignoring case and a leading slash. It must
  // match as a whole, so javafx/a stays in, as does a java folder further down.
  for (const auto* path : {"jre/bin/java", "JDK", "/java/x", "Runtime/a", ".cache/b", ".jbang"})
    EXPECT_TRUE(is_excluded_export_path(path)) << path;
  for (const auto* path : {"config/java/settings.json", "javafx/a", "mods/jre.jar"})
    EXPECT_FALSE(is_excluded_export_path(path)) << path;
}

TEST(PackIndex, ReadsIdsFromModrinthFileAddresses) {
  using Ids = std::optional<std::pair<std::string, std::string>>;
  const std::string origin = "https://cdn.modrinth.com";
  // The ids are the raw text between slashes: an empty segment gives an empty id, and a query
  // stays attached, as in "V1?x=1". Callers must therefore expect odd or empty ids. Plain http is
  // accepted although the origin says https, but the scheme is compared with case, and a missing
  // segment after "versions" gives nullopt.
  const std::pair<std::string, Ids> cases[] = {
      {"https://cdn.modrinth.com/data/P1/versions/V1/pack.mrpack", Ids({"P1", "V1"})},
      {"http://cdn.modrinth.com/data/P1/versions/V1", Ids({"P1", "V1"})},
      {"https://cdn.modrinth.com/data/P1/versions/", Ids({"P1", ""})},
      {"https://cdn.modrinth.com/data//versions/V1/x", Ids({"", "V1"})},
      {"https://cdn.modrinth.com/data/P1/versions/V1?x=1", Ids({"P1", "V1?x=1"})},
      {"https://cdn.modrinth.com/data/P1/versions", std::nullopt},
      {"https://cdn.modrinth.com/data/P1", std::nullopt},
      {"https://cdn.modrinth.com/data/P1/files/V1/pack.mrpack", std::nullopt},
      {"https://other.host/data/P1/versions/V1/pack.mrpack", std::nullopt},
      {"HTTPS://cdn.modrinth.com/data/P1/versions/V1/pack.mrpack", std::nullopt},
      {"ftp://cdn.modrinth.com/data/P1/versions/V1/pack.mrpack", std::nullopt},
  };
  for (const auto& [url, ids] : cases) EXPECT_EQ(parse_modrinth_cdn_url(url, origin), ids) << url;
}

// The instance's files as the update sees them: path -> content digest.
struct Disk {
  std::map<std::string, std::string> files;
  // Mutable because looking a file up is const; the log shows which paths a plan had to look at.
  mutable std::vector<std::string> asked;

  OnDisk operator()(const IndexFile& file) const {
    asked.push_back(file.path);
    const auto found = files.find(file.path);
    // A default OnDisk means the file is absent; otherwise it carries the stored digest.
    return found == files.end() ? OnDisk{} : OnDisk{true, found->second};
  }
};

// Builds the file list of one pack version from path and digest pairs.
std::vector<IndexFile> version(std::initializer_list<std::pair<std::string, std::string>> files) {
  std::vector<IndexFile> out;
  for (const auto& [path, sha1] : files) out.push_back({path, "https://files.invalid/" + path, sha1});
  return out;
}

// Applies a plan to the fake disk as the update does once every download has succeeded.
std::vector<config::InstalledFile> apply(Disk& disk, const std::vector<config::InstalledFile>& recorded,
                                         const std::vector<IndexFile>& files) {
  // std::cref passes this very disk, so the lookups are logged in it and not in a copy. The order
  // matters: the plan is made from the old state, then the disk changes, and only then is the new
  // record drawn up from the result. Kept files are not touched in between.
  const auto plan = plan_update(recorded, files, std::cref(disk));
  for (const auto& file : plan.downloads) disk.files[file.path] = file.sha1;
  for (const auto& path : plan.stale) disk.files.erase(path);
  return record_after_update(files, plan, std::cref(disk));
}

TEST(PackUpdate, CarriesUnchangedChangedRemovedEditedAndAddedFilesThroughTwoUpdates) {
  const auto v1 = version(
      {{"mods/same.jar", "s1"}, {"mods/changed.jar", "c1"}, {"mods/dropped.jar", "d1"}, {"config/edited.txt", "e1"}});
  const auto v2 = version({{"mods/same.jar", "s1"},
                           {"mods/changed.jar", "c2"},
                           {"config/edited.txt", "e2"},
                           {"mods/new.jar", "n2"},
                           {"config/mine.txt", "p2"}});
  const auto v3 = version({{"mods/same.jar", "s1"},
                           {"mods/changed.jar", "c3"},
                           {"config/edited.txt", "e3"},
                           {"mods/new.jar", "n2"},
                           {"config/mine.txt", "p3"}});

  // As installed from v1, then the user edits one pack file and adds one of their own.
  Disk disk{{{"mods/same.jar", "s1"},
             {"mods/changed.jar", "c1"},
             {"mods/dropped.jar", "d1"},
             {"config/edited.txt", "user"},
             {"config/mine.txt", "mine"},
             {"saves/world", "w"}}};
  std::vector<config::InstalledFile> recorded;
  // The record holds the pack's digests, not the disk's: edited.txt is recorded as e1 while the
  // disk has "user", and that gap is how an edit is noticed. mine.txt and saves/world are not in
  // the record.
  for (const auto& file : v1) recorded.push_back({file.path, file.sha1});

  const auto plan = plan_update(recorded, v2, std::cref(disk));
  // changed.jar is still the recorded c1, so c2 may replace it, and new.jar is unknown and
  // missing. edited.txt differs from its record, and mine.txt was there before the pack named it,
  // so both stay as they are.
  EXPECT_EQ(paths_of(plan.downloads), (std::vector<std::string>{"mods/changed.jar", "mods/new.jar"}));
  EXPECT_EQ(paths_of(plan.kept), (std::vector<std::string>{"config/edited.txt", "config/mine.txt"}));
  EXPECT_EQ(plan.stale, std::vector<std::string>{"mods/dropped.jar"});
  // A file whose record matches the new index is not even looked at.
  EXPECT_EQ(std::count(disk.asked.begin(), disk.asked.end(), "mods/same.jar"), 0);

  // plan_update changes nothing itself, so apply() starts from the same state as the plan checked
  // above.
  recorded = apply(disk, recorded, v2);
  EXPECT_EQ(disk.files.at("config/edited.txt"), "user");
  EXPECT_EQ(disk.files.at("config/mine.txt"), "mine");
  EXPECT_FALSE(disk.files.contains("mods/dropped.jar"));
  // Kept files are recorded with the index's digest, so the next update keeps them as well.
  EXPECT_EQ(recorded, (std::vector<config::InstalledFile>{{"mods/same.jar", "s1"},
                                                          {"mods/changed.jar", "c2"},
                                                          {"config/edited.txt", "e2"},
                                                          {"mods/new.jar", "n2"},
                                                          {"config/mine.txt", "p2"}}));

  // The second round rests on the record just made: edited.txt is recorded as e2 but the disk
  // still says "user", so it counts as edited again. Had the record taken the digest "user" from
  // the disk, the file would look unchanged and e3 would overwrite it.
  recorded = apply(disk, recorded, v3);
  EXPECT_EQ(disk.files.at("mods/changed.jar"), "c3");
  EXPECT_EQ(disk.files.at("config/edited.txt"), "user");
  EXPECT_EQ(disk.files.at("config/mine.txt"), "mine");
  EXPECT_EQ(disk.files.at("saves/world"), "w");
  // The record follows the order of the new index, where changed.jar stands second.
  EXPECT_EQ(recorded[1], (config::InstalledFile{"mods/changed.jar", "c3"}));

  // v4 drops the file the player edited and the one they had first: both go with the pack.
  recorded = apply(disk, recorded, version({{"mods/same.jar", "s1"}, {"mods/changed.jar", "c3"}}));
  // Being recorded and missing from the new index is enough for removal; the content on disk is
  // not weighed. The saved world is in neither list and stays.
  EXPECT_FALSE(disk.files.contains("config/edited.txt"));
  EXPECT_FALSE(disk.files.contains("config/mine.txt"));
  EXPECT_EQ(disk.files.at("saves/world"), "w");
}

TEST(PackUpdate, DecidesEachFileByItsRecordAndWhatIsOnDisk) {
  // Each row runs one path "a" through a plan. The record is compared with the index first,
  // ignoring case: "aa" against "AA" means nothing to do, even though the disk holds "zz". Only
  // when they differ does the disk decide: missing or still as recorded means download, anything
  // else means keep.
  struct Case {
    const char* what;
    std::string recorded;  // "-" for a path the record lacks
    std::optional<std::string> on_disk;
    std::string index_sha1;
    const char* expected;  // "download", "keep" or "nothing"
  } const cases[] = {
      {"recorded as the index says", "aa", "zz", "AA", "nothing"},
      {"both without a digest", "", std::nullopt, "", "nothing"},
      {"unknown to the record, missing", "-", std::nullopt, "bb", "download"},
      {"unknown to the record, present", "-", "other", "bb", "keep"},
      {"recorded, deleted by the user", "aa", std::nullopt, "bb", "download"},
      {"recorded, unchanged on disk", "aa", "AA", "bb", "download"},
      {"recorded, changed by the user", "aa", "user", "bb", "keep"},
  };
  for (const auto& c : cases) {
    Disk disk;
    // With no value the disk stays empty, which is how a row says the file is missing.
    if (c.on_disk) disk.files["a"] = *c.on_disk;
    std::vector<config::InstalledFile> recorded;
    if (c.recorded != "-") recorded.push_back({"a", c.recorded});
    const auto plan = plan_update(recorded, version({{"a", c.index_sha1}}), std::cref(disk));
    // With a single path at most one of the lists can hold it, so the first that is not empty
    // names the decision.
    const char* got = !plan.downloads.empty() ? "download" : !plan.kept.empty() ? "keep" : "nothing";
    EXPECT_STREQ(got, c.expected) << c.what;
    // The index names the path in every row, so it can never be stale.
    EXPECT_TRUE(plan.stale.empty()) << c.what;
  }
}

TEST(PackUpdate, RemovesEveryRecordedFileTheNewIndexDrops) {
  // Covers the ways a dropped file can look: digest in another case, edited by the user, recorded
  // without a digest, and already gone from the disk.
  Disk disk{{{"mods/old.jar", "o1"}, {"config/mine.txt", "user"}, {"mods/untracked.jar", "u"}, {"mods/kept.jar", "k"}}};
  const std::vector<config::InstalledFile> recorded = {{"mods/old.jar", "O1"},
                                                       {"config/mine.txt", "m1"},
                                                       {"mods/untracked.jar", ""},
                                                       {"mods/gone.jar", "g1"},
                                                       {"mods/kept.jar", "k"}};
  const auto plan = plan_update(recorded, version({{"mods/kept.jar", "k"}}), std::cref(disk));
  // The list comes out sorted, not in the record's order. It includes mods/gone.jar, so whoever
  // removes the files must accept that one may be missing.
  EXPECT_EQ(plan.stale,
            (std::vector<std::string>{"config/mine.txt", "mods/gone.jar", "mods/old.jar", "mods/untracked.jar"}));
}

TEST(PackUpdate, AnUnreadableFileIsFetchedAgain) {
  // Present but with no digest, as when reading fails. This must not pass for a user's edit, or a
  // damaged file would be kept at every update.
  const auto unreadable = [](const IndexFile&) { return OnDisk{true, std::nullopt}; };
  const auto plan = plan_update({{"a", "aa"}}, version({{"a", "bb"}}), unreadable);
  EXPECT_EQ(paths_of(plan.downloads), std::vector<std::string>{"a"});
}

// Adds nothing to its base, which supplies home(), the folder the test works under.
class PackManifest : public testing_support::TempHome {};

// The update refuses such paths, but the record is the pack's word about the instance, kept for good.
TEST_F(PackManifest, RecordsOnlyThePathsAnIndexCouldName) {
  const auto folder = home() / "instance";
  fs::create_directories(folder);
  // Of the six paths only the first may be recorded. The others climb out, with slashes or
  // backslashes, start at the root or a drive, or name one of the launcher's own records.
  const auto manifest = Json::parse(R"({"packSource": {"source": "custom", "pack_url": "https://packs.invalid/p.mrpack",
    "installed_mrpack_sha1": "", "installed_files": [{"path": "mods/a.jar", "sha1": "1"},
    {"path": "../../../x", "sha1": "2"}, {"path": "/etc/passwd", "sha1": "3"}, {"path": "mods\\..\\..\\y", "sha1": "4"},
    {"path": "C:/Windows/z", "sha1": "5"}, {"path": "pack_source.json", "sha1": "6"}]}})");
  ASSERT_TRUE(apply_pack_manifest(folder, "id", manifest));
  // Read back from the folder, so the check covers what was stored and not just what was accepted.
  const auto source = config::load_pack_source(folder);
  // Two conditions: the load succeeded, and it found a record to return.
  ASSERT_TRUE(source && *source);
  EXPECT_EQ((*source)->installed_files(), (std::vector<config::InstalledFile>{{"mods/a.jar", "1"}}));
}

}  // namespace
