// Maven paths, library rules and the files a library record names.

#include <gtest/gtest.h>

#include "base/json.hpp"
#include "base/zip.hpp"
#include "config/data_root.hpp"
#include "core/game/install/libraries.hpp"
#include "core/instance/orderings.hpp"
#include "core/utils/maven.hpp"
#include "platform/system.hpp"
#include "support.hpp"

namespace {

using base::Json;
using core::game::Library;

// Taking the value of a failed read ends the test, so a mistake in a record written here cannot
// pass unnoticed.
Library library(std::string_view json) { return core::game::library_from_json(Json::parse(json)).value(); }

TEST(MavenPath, FollowsTheRepositoryLayout) {
  struct Case {
    std::string_view coordinate;
    std::optional<std::string_view> classifier;
    std::string_view path;
  };
  // Dots in the group become folders, and the file name is the artifact, the version and then the
  // classifier. A classifier given as an argument replaces the coordinate's own, the part after @
  // replaces jar, and a fifth part is ignored. An empty fourth part still leaves its dash, as in
  // c-1.0-.jar. Text with fewer than three parts is returned unchanged.
  for (const auto& [coordinate, classifier, path] : std::vector<Case>{
           {"net.minecraftforge:forge:1.20.1-47.2.0:installer",
            {},
            "net/minecraftforge/forge/1.20.1-47.2.0/forge-1.20.1-47.2.0-installer.jar"},
           {"org.lwjgl:lwjgl:3.3.1", "natives-windows", "org/lwjgl/lwjgl/3.3.1/lwjgl-3.3.1-natives-windows.jar"},
           {"org.lwjgl:lwjgl:3.3.1:natives-windows", {}, "org/lwjgl/lwjgl/3.3.1/lwjgl-3.3.1-natives-windows.jar"},
           {"org.lwjgl:lwjgl:3.3.1:natives-linux", "natives-windows",
            "org/lwjgl/lwjgl/3.3.1/lwjgl-3.3.1-natives-windows.jar"},
           {"a.b:c:1.0@zip", {}, "a/b/c/1.0/c-1.0.zip"},
           {"a.b:c:1.0:data@txt", {}, "a/b/c/1.0/c-1.0-data.txt"},
           {"a.b:c:1.0:data@txt", "other", "a/b/c/1.0/c-1.0-other.txt"},
           {"a.b:c:1.0::", {}, "a/b/c/1.0/c-1.0-.jar"},
           {"a.b:c:1.0:x:ignored", {}, "a/b/c/1.0/c-1.0-x.jar"},
           {"a.b:c", {}, "a.b:c"},
           {"plain", "natives", "plain"},
       })
    EXPECT_EQ(core::maven::path(coordinate, classifier), path) << coordinate;
}

TEST(Rules, DecideWhetherALibraryAppliesToASystem) {
  struct Case {
    std::string_view rules;
    bool allowed;
  };
  // An empty list allows, but a list in which no rule applies refuses. A general allow gives way
  // to a later disallow naming the system, while an allow naming the system holds against one. A
  // missing action counts as allow, an action in capitals does not. An os that is not an object
  // limits nothing, and arch is not looked at here.
  for (const auto& [rules, allowed] : std::vector<Case>{
           {"[]", true},
           {R"([{"action": "allow"}])", true},
           {R"([{"action": "allow", "os": {"name": "osx"}}])", false},
           {R"([{"action": "allow"}, {"action": "disallow", "os": {"name": "windows"}}])", false},
           {R"([{"action": "allow", "os": {"name": "windows"}}, {"action": "disallow", "os": {"name": "windows"}}])",
            true},
           {R"([{"action": "disallow"}])", false},
           {R"([{"action": "ALLOW"}])", false},
           {R"([{"os": {"name": "windows"}}])", true},
           {R"([{"action": "allow", "os": "windows"}])", true},
           {R"([{"action": "allow", "os": {"name": "windows", "arch": "x86"}}])", true},
       }) {
    const auto list = Json::parse(rules).get<std::vector<Json>>();
    EXPECT_EQ(core::game::rules_allow(list, "windows"), allowed) << rules;
  }
  // A library without any rules is allowed, the same as one with an empty list.
  EXPECT_TRUE(core::game::rules_allow(std::nullopt, "windows"));
}

TEST(Rules, UseTheSystemTheProgramRunsOn) {
  // The system's name is put in at run time so that the rule matches wherever the test runs. The
  // doubled braces are how fmt writes a single one.
  const auto only_here = library(fmt::format(R"({{"name": "a:b:1", "rules": [{{"action": "allow", "os": {{"name":
      "{}"}}}}]}})",
                                             platform::system_name()));
  const auto only_osx = library(R"({"name": "a:b:1", "rules": [{"action": "allow", "os": {"name": "osx"}}]})");
  EXPECT_TRUE(core::game::applies_here(only_here));
  EXPECT_FALSE(core::game::applies_here(only_osx));
}

TEST(LibraryFiles, ArtifactPathPrefersTheRecordsOwn) {
  // The record's own path is trimmed and its backslashes become slashes before use. A path of
  // blanks counts as none, and then, as without any downloads, the path is worked out from the
  // name: a:b:1 gives a/b/1/b-1.jar.
  EXPECT_EQ(core::game::library_artifact_path(
                library(R"({"name": "a:b:1", "downloads": {"artifact": {"path": " org\\x\\b-1.jar "}}})")),
            "org/x/b-1.jar");
  EXPECT_EQ(
      core::game::library_artifact_path(library(R"({"name": "a:b:1", "downloads": {"artifact": {"path": "  "}}})")),
      "a/b/1/b-1.jar");
  EXPECT_EQ(core::game::library_artifact_path(library(R"({"name": "a:b:1"})")), "a/b/1/b-1.jar");
}

TEST(LibraryFiles, NativesNameTheirClassifierWithTheWordSize) {
  const auto system = std::string(platform::system_name());
  // After formatting, the classifier still contains the record's own ${arch} placeholder, which
  // the code under test replaces with 64. On Linux natives-linux-${arch} thus becomes
  // natives-linux-64, the key under which the downloads list the file.
  const auto legacy = library(fmt::format(
      R"({{"name": "org.lwjgl.lwjgl:lwjgl-platform:2.9.4", "natives": {{"{}": "natives-{}-${{arch}}", "osx": "natives-osx"}},
          "downloads": {{"classifiers": {{"natives-{}-64": {{"path": "own/path.jar", "url": "u"}}}}}}}})",
      system, system, system));
  EXPECT_EQ(core::game::native_classifier(legacy), "natives-" + system + "-64");
  EXPECT_EQ(core::game::native_artifact_path(legacy, "natives-" + system + "-64"), "own/path.jar");
  // A classifier that the downloads do not list falls back to the Maven path of the library's name
  // with that classifier added.
  EXPECT_EQ(core::game::native_artifact_path(legacy, "natives-other"),
            "org/lwjgl/lwjgl/lwjgl-platform/2.9.4/lwjgl-platform-2.9.4-natives-other.jar");
  // A natives map without an entry for the running system gives no classifier, the same as having
  // no map at all.
  EXPECT_EQ(core::game::native_classifier(library(R"({"name": "a:b:1", "natives": {"plan9": "x"}})")), std::nullopt);
  EXPECT_EQ(core::game::native_classifier(library(R"({"name": "a:b:1"})")), std::nullopt);
}

class ClientJarDirs : public testing_support::TempHome {};

TEST_F(ClientJarDirs, TheLongestFolderOfTheVersionWins) {
  const auto libraries = home() / "libraries";
  const auto client = libraries / "net" / "minecraft" / "client";
  // Nothing exists yet, so the version itself is the answer; a missing folder is not an error.
  EXPECT_EQ(core::game::list_client_jar_dirs("1.20.1", libraries), "1.20.1");
  // The third folder is the longest and also begins with 1.20.1, but it belongs to 1.20.10.
  // Comparing beginnings alone would choose it, so the version has to end where the match ends.
  for (const auto* folder : {"1.20.1", "1.20.1-20230612.114412", "1.20.10-long-but-another-version"})
    std::filesystem::create_directories(client / folder);
  // Longer than the right folder and with a fitting name, but a file: only folders may be chosen.
  write(client / "1.20.1-a-file-not-a-folder-and-longer", "");
  EXPECT_EQ(core::game::list_client_jar_dirs("1.20.1", libraries), "1.20.1-20230612.114412");
  EXPECT_EQ(core::game::list_client_jar_dirs("1.19", libraries), "1.19");
}

TEST(GameVersionOrder, ComparesPiecesAsNumbersWhereBothBeginWithDigits) {
  struct Case {
    std::string_view greater;
    std::string_view smaller;
  };
  // Pieces are compared from the left: in 1.20 against 1.9 the second pieces are the numbers 20
  // and 9. When all shared pieces are equal, the version with more of them is greater, so 1.20.0
  // is above 1.20. A piece that begins with a letter ranks above a number, which puts b1.7.3 over
  // 1.21. The number 99999999999 does not fit in 32 bits and ranks below 1.
  for (const auto& [greater, smaller] : std::vector<Case>{{"1.20.1", "1.20"},
                                                          {"1.20", "1.9"},
                                                          {"1.20.0", "1.20"},
                                                          {"1.20-pre1", "1.20"},
                                                          {"24w14a", "1.20.6"},
                                                          {"a", "1"},
                                                          {"1", "99999999999"},
                                                          {"b1.7.3", "1.21"}}) {
    EXPECT_EQ(core::compare_game_versions(greater, smaller), std::strong_ordering::greater) << greater;
    // The reverse comparison must agree, because sorting needs an order that does not depend on
    // which side a version stands.
    EXPECT_EQ(core::compare_game_versions(smaller, greater), std::strong_ordering::less) << greater;
  }
  EXPECT_EQ(core::compare_game_versions("1.01", "1.1"), std::strong_ordering::equal);
  // Sorting puts the greatest version first. 1.2 and 1.02 compare as equal and keep the order in
  // which they were given.
  std::vector<std::string> versions{"1.19.4", "1.2", "1.20.1", "1.02", "1.20"};
  core::sort_game_versions(versions);
  EXPECT_EQ(versions, (std::vector<std::string>{"1.20.1", "1.20", "1.19.4", "1.2", "1.02"}));
}

}  // namespace

namespace {

class LibraryPlan : public testing_support::TempHome {
 protected:
  // Reads a JSON array of library records and keeps their order, on which the checks of the
  // planned jobs by index rely.
  static std::vector<Library> libraries(std::string_view json) {
    std::vector<Library> out;
    for (const auto& value : Json::parse(json)) out.push_back(core::game::library_from_json(value).value());
    return out;
  }
};

TEST_F(LibraryPlan, PlansEachMissingFileOnceAndNothingOutsideTheLibraries) {
  const auto system = std::string(platform::system_name());
  // The second record has no downloads, but its name leads to the same path as the first, so only
  // one job remains. The two paths that climb out with .. are dropped, one an artifact and one a
  // natives file, and the osx library is refused by its rule. That leaves the first, the fabric
  // loader and the one with an empty address.
  const auto planned = core::game::plan_library_jobs(libraries(fmt::format(R"([
      {{"name": "a:same:1", "downloads": {{"artifact": {{"path": "a/same/1/same-1.jar", "url": "https://x/1", "sha1": "ab"}}}}}},
      {{"name": "a:same:1"}},
      {{"name": "a:escape:1", "downloads": {{"artifact": {{"path": "../../escape.jar", "url": "https://x/2"}}}}}},
      {{"name": "a:natives:1", "natives": {{"{0}": "natives-{0}"}},
        "downloads": {{"classifiers": {{"natives-{0}": {{"path": "../natives.jar", "url": "https://x/3"}}}}}}}},
      {{"name": "net.fabricmc:fabric-loader:0.15.7", "url": "https://maven.example"}},
      {{"name": "no:address:1", "downloads": {{"artifact": {{"path": "no/p.jar", "url": ""}}}}}},
      {{"name": "only:osx:1", "rules": [{{"action": "allow", "os": {{"name": "osx"}}}}]}}
    ])",
                                                                           system)));
  const auto libraries_folder = core::game::libraries_folder();
  // Has to stop the test on failure, since the lines below index the list.
  ASSERT_EQ(planned.size(), 3u);
  EXPECT_EQ(planned[0].url, "https://x/1");
  EXPECT_EQ(planned[0].path, libraries_folder / "a/same/1/same-1.jar");
  EXPECT_EQ(planned[0].sha1, "ab");
  // A url on the library itself is the address of a repository, so the Maven path is appended to
  // it.
  EXPECT_EQ(planned[1].url, "https://maven.example/net/fabricmc/fabric-loader/0.15.7/fabric-loader-0.15.7.jar");
  EXPECT_EQ(planned[1].need, core::game::Need::required);
  // Without an address of its own it comes from the game's repository, and the game needs it all the
  // same: only the download as a whole knows which files Forge's installer makes later.
  EXPECT_EQ(planned[2].path, libraries_folder / "no/p.jar");
  EXPECT_TRUE(planned[2].url.ends_with("/no/p.jar"));
  EXPECT_EQ(planned[2].need, core::game::Need::required);
}

TEST_F(LibraryPlan, UnpacksNativesFlatAndKeepsEntriesInTheirFolder) {
  const auto system = std::string(platform::system_name());
  // Writes a jar at the place where a library named a:NAME:1 with the classifier natives is looked
  // for. An entry ending in a slash becomes a folder. The lambda must return nothing, because the
  // ASSERT macros leave it with a plain return.
  const auto jar = [](std::string_view name, const std::vector<std::pair<std::string, std::string>>& entries) {
    const auto path =
        core::game::libraries_folder() / "a" / std::string(name) / "1" / (std::string(name) + "-1-natives.jar");
    std::filesystem::create_directories(path.parent_path());
    auto writer = base::zip::Writer::create(path).value();
    for (const auto& [entry, bytes] : entries)
      ASSERT_TRUE(entry.ends_with('/') ? writer.add_folder(entry) : writer.add_bytes(entry, bytes));
    ASSERT_TRUE(writer.finish());
  };
  // Each entry is unpacked under the last part of its name, so ../../escape.lib lands in the
  // natives folder as escape.lib. The manifest and the folder entry are left out, and org/.. is
  // skipped because its last part is not a file name.
  jar("natives", {{"META-INF/MANIFEST.MF", "m"},
                  {"org/", ""},
                  {"org/lwjgl/native.lib", "native"},
                  {"../../escape.lib", "flattened"},
                  {"org/..", "not a name"}});
  // This jar really exists on disk, so when its file is missing from the result, the rule is the
  // reason and not an absent archive.
  jar("refused", {{"refused.lib", "from a library whose rules refuse this system"}});
  const auto natives = libraries(fmt::format(
      R"([{{"name": "a:natives:1", "natives": {{"{0}": "natives"}}}},
          {{"name": "a:refused:1", "natives": {{"{0}": "natives"}}, "rules": [{{"action": "disallow"}}]}}])",
      system));
  ASSERT_TRUE(core::game::extract_version_natives(natives, "1.8.9"));
  const auto folder = config::data_root_dir() / "versions" / "1.8.9" / "natives";
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  // A folder is listed in no particular order, so the names are sorted before they are compared.
  std::ranges::sort(names);
  EXPECT_EQ(names, (std::vector<std::string>{"escape.lib", "native.lib"}));
  EXPECT_EQ(read(folder / "native.lib"), "native");
}

}  // namespace
