// Version records: strict reading, the inheritsFrom chain, the loader merge and the Forge switch from
// the wrapper profile to the installer's.

#include <gtest/gtest.h>

#include "base/json.hpp"
#include "base/zip.hpp"
#include "config/data_root.hpp"
#include "core/game/install/forge.hpp"
#include "core/game/install/loader_profile.hpp"
#include "core/game/install/loader_versions.hpp"
#include "core/game/install/version_record.hpp"
#include "support.hpp"

namespace {

namespace fs = std::filesystem;
using base::Json;

// Checks the version record functions against small literal inputs, comparing exact results
// instead of only success. Reading, merging and list parsing are tried on values in memory. The
// chain and Forge tests run on a TempHome fixture: they save records by id, then let the function
// under test find them again under the versions folder of the data root. State therefore builds up
// on disk within such a test, and the order of its steps is part of what is checked.
TEST(VersionRecord, ReadsTheShapesOfRealRecords) {
  // Trimmed from a legacy record: one argument line, classifier natives, extra members.
  const auto legacy = core::game::read_version_info(R"({
    "id": "1.8.9", "type": "release", "mainClass": "net.minecraft.client.main.Main",
    "minecraftArguments": "--username ${auth_player_name}", "assets": "1.8", "logging": {"client": {}},
    "assetIndex": {"id": "1.8", "sha1": "f6", "url": "https://example.invalid/1.8.json"},
    "javaVersion": {"component": "jre-legacy", "majorVersion": 8},
    "libraries": [{"name": "org.lwjgl.lwjgl:lwjgl-platform:2.9.4", "natives": {"windows": "natives-windows-${arch}"},
                   "rules": [{"action": "allow"}, {"action": "disallow", "os": {"name": "osx"}}],
                   "extract": {"exclude": ["META-INF/"]}}]})");
  ASSERT_TRUE(legacy) << legacy.error().display();
  EXPECT_EQ(legacy->javaVersion->majorVersion, 8u);
  EXPECT_EQ(legacy->libraries.at(0).rules->size(), 2u);
  // An absent mavenFiles reads as an empty list, while javaVersion and rules are optional values
  // that have to be present before they are dereferenced as above.
  EXPECT_TRUE(legacy->mavenFiles.empty());

  // A null inheritsFrom counts as absent, and neither id nor mainClass is required. The leniency
  // does not extend to lists: a null libraries is refused in the next test.
  const auto empty = core::game::read_version_info(R"({"inheritsFrom": null, "libraries": []})");
  ASSERT_TRUE(empty);
  EXPECT_FALSE(empty->inheritsFrom);
  EXPECT_FALSE(empty->javaVersion);
}

TEST(VersionRecord, RefusesWhatIsNotARecord) {
  struct Case {
    std::string_view text;
    std::string_view message;
  };
  // Each message is only a fragment to be found in the error, so position details around it may
  // vary. Numbers are strict: 17.0 is refused although it is whole, because it is not written as
  // an integer, and -1 because the field is unsigned.
  for (const auto& [text, message] : std::vector<Case>{
           {R"({"libraries": null})", "invalid type: null, expected a sequence"},
           {R"({"libraries": [{"url": "x"}]})", "missing field `name`"},
           {R"({"id": "a", "id": "b"})", "duplicate field `id`"},
           {R"({"javaVersion": {}})", "missing field `majorVersion`"},
           {R"({"javaVersion": {"majorVersion": 17.0}})", "expected u32"},
           {R"({"javaVersion": {"majorVersion": -1}})", "expected u32"},
           {R"("1.20.1")", "expected struct VersionInfo"},
       }) {
    const auto read = core::game::read_version_info(text);
    ASSERT_FALSE(read) << text;
    EXPECT_NE(read.error().inner().find(message), std::string::npos) << text << ": " << read.error().inner();
  }
}

class VersionChain : public testing_support::TempHome {
 protected:
  // A failed ASSERT in a helper leaves only the helper, so the calling test carries on with the
  // record missing.
  void store(std::string_view id, const Json& record) { ASSERT_TRUE(core::game::save_version_json(id, record)); }
};

TEST_F(VersionChain, FollowsInheritsFromAsFarAsRecordsExist) {
  store("fabric-0.15.7-1.20.1", {{"inheritsFrom", "1.20.1"}, {"mavenFiles", Json::array()}});
  auto chain = core::game::read_version_chain("fabric-0.15.7-1.20.1");
  ASSERT_TRUE(chain);
  // The parent named by inheritsFrom is not stored yet. The chain simply ends at the last record
  // found, which is no error.
  ASSERT_EQ(chain->size(), 1u);
  store("1.20.1", {{"id", "1.20.1"}});
  chain = core::game::read_version_chain("fabric-0.15.7-1.20.1");
  ASSERT_TRUE(chain);
  ASSERT_EQ(chain->size(), 2u);
  // The order runs from the requested version to its ancestors, so the record without a parent
  // comes last.
  EXPECT_EQ(chain->back().id, "1.20.1");
  // An unknown id and one that is no plain folder name both succeed with an empty chain, so
  // callers have to check the size before using front or back.
  EXPECT_EQ(core::game::read_version_chain("never-installed")->size(), 0u);
  EXPECT_EQ(core::game::read_version_chain("..")->size(), 0u);
}

TEST_F(VersionChain, RefusesAChainThatComesBackOnItself) {
  store("a", {{"inheritsFrom", "b"}});
  store("b", {{"inheritsFrom", "c"}});
  store("c", {{"inheritsFrom", "a"}});
  store("self", {{"inheritsFrom", "self"}});
  // The walk goes a, b, c and meets a again. The message lists the ids in the order visited and
  // repeats the one that closes the circle.
  const auto cycle = core::game::read_version_chain("a");
  ASSERT_FALSE(cycle);
  EXPECT_EQ(cycle.error().display(), "Custom: Версии наследуют друг друга по кругу: a -> b -> c -> a");
  EXPECT_FALSE(core::game::read_version_chain("self"));
}

TEST_F(VersionChain, SavesOnlyUnderPlainIds) {
  for (const auto* id : {"..", "a/b", "a\\b", "", "c:"})
    EXPECT_FALSE(core::game::save_version_json(id, Json::object())) << id;
  // A refused id must fail before any folder is created, so even the versions folder is still
  // absent after five attempts.
  EXPECT_FALSE(fs::exists(config::data_root_dir() / "versions"));
  store("1.20.1", {{"b", 1}, {"a", {{"d", 1}, {"c", 2}}}});
  // The file text is fixed to the byte: keys sorted at every level although b and d were given
  // first, two spaces of indent, no newline at the end.
  EXPECT_EQ(read(config::data_root_dir() / "versions" / "1.20.1" / "1.20.1.json"),
            "{\n  \"a\": {\n    \"c\": 2,\n    \"d\": 1\n  },\n  \"b\": 1\n}");
}

TEST(LoaderMerge, AddsTheProfileToTheVanillaRecord) {
  // The braces matter: the extra pair around the library makes libraries a list holding one
  // object, where one pair fewer would make it an object.
  const Json vanilla = {{"mainClass", "net.minecraft.client.main.Main"},
                        {"libraries", {{{"name", "vanilla:lib:1"}}}},
                        {"arguments", {{"game", {"--username"}}, {"jvm", {"-cp"}}}},
                        {"downloads", {{"client", {{"url", "u"}}}}}};
  const Json profile = Json::parse(R"({"mainClass": "Knot", "libraries": [{"name": "loader:lib:1"}],
      "+jvmArgs": ["-Dloader"], "+gameArgs": ["--loader"], "mavenFiles": [{"name": "m:f:1"}], "uid": "ignored"})");
  // The third argument holds whole library lists, one per entry. They land between the vanilla
  // libraries and the profile's own, as the expected order below shows.
  const auto merged = core::game::merge_loader_profile(vanilla, profile, {Json::array({{{"name", "dep:lib:1"}}})},
                                                       "fabric-1-1.20.1", "1.20.1");
  EXPECT_EQ(merged["mainClass"], "Knot");
  EXPECT_EQ(merged["libraries"],
            Json::parse(R"([{"name": "vanilla:lib:1"}, {"name": "dep:lib:1"}, {"name": "loader:lib:1"}])"));
  // Members with a plus sign are appended to the vanilla lists, whereas the plain mainClass
  // replaces the vanilla one.
  EXPECT_EQ(merged["arguments"], Json::parse(R"({"game": ["--username", "--loader"], "jvm": ["-cp", "-Dloader"]})"));
  EXPECT_EQ(merged["mavenFiles"], profile["mavenFiles"]);
  EXPECT_EQ(merged["id"], "fabric-1-1.20.1");
  EXPECT_EQ(merged["inheritsFrom"], "1.20.1");
  EXPECT_EQ(merged["downloads"], vanilla["downloads"]);
  // Profile members the merge does not know are dropped, while vanilla ones such as downloads pass
  // through.
  EXPECT_FALSE(merged.contains("uid"));
}

TEST(LoaderMerge, TweakersJoinTheArgumentsTheVersionHas) {
  const Json tweakers = Json::parse(R"({"+tweakers": ["A", 5, "B"]})");
  // A record with a single argument line gets the tweakers as text at its end. The number 5 in the
  // list is skipped, so two flags come out of three entries.
  const auto legacy = core::game::merge_loader_profile({{"minecraftArguments", "x"}}, tweakers, {}, "id", "1.8.9");
  EXPECT_EQ(legacy["minecraftArguments"], "x --tweakClass A --tweakClass B");
  EXPECT_EQ(legacy["arguments"], Json::parse(R"({"jvm": []})"));

  const Json modern = {{"arguments", {{"game", {"--demo"}}, {"jvm", Json::array()}}}};
  const auto structured = core::game::merge_loader_profile(modern, tweakers, {}, "id", "1.20.1");
  EXPECT_EQ(structured["arguments"]["game"], Json::parse(R"(["--demo", "--tweakClass", "A", "--tweakClass", "B"])"));
  EXPECT_FALSE(structured.contains("minecraftArguments"));

  // A profile that brings its own minecraftArguments displaces the structured game list: --demo is
  // gone and only jvm remains.
  const auto line = core::game::merge_loader_profile(modern, {{"minecraftArguments", "--legacy"}}, {}, "id", "1.20.1");
  EXPECT_EQ(line["arguments"], Json::parse(R"({"jvm": []})"));
  // An empty tweaker list must not count as a change, so the arguments stay exactly as they were.
  EXPECT_EQ(core::game::merge_loader_profile(modern, {{"+tweakers", Json::array()}}, {}, "id", "1.20.1")["arguments"],
            modern["arguments"]);
}

TEST(LoaderVersionText, IsCleanedAndShownWithEveryCharacter) {
  // The explicit length of 8 keeps the trailing zero byte in the string: one tab, six characters,
  // one zero. Without it the literal would end before that byte.
  EXPECT_EQ(core::game::clean_loader_version(std::string("\t0.15.7\0", 8)), "0.15.7");
  // A space that follows a control character survives the cleaning.
  EXPECT_EQ(core::game::clean_loader_version("\x01 0.15.7"), " 0.15.7");
  EXPECT_EQ(core::game::quoted_literal("0.15 .7"), "\"0.15 .7\"");
  EXPECT_EQ(core::game::quoted_literal("a\"\\\n\x01"), "\"a\\\"\\\\\\n\\u{1}\"");
}

TEST(LoaderLists, ReadTheServicesShapes) {
  using core::game::Snapshots;
  const auto games = Json::parse(R"([{"version": "1.20.1", "stable": true}, {"version": "23w31a", "stable": "true"},
                                     {"stable": true}, {"version": 5, "stable": true}])");
  // Only the boolean true marks a version stable; the string "true" does not, so 23w31a appears
  // just when snapshots are included. Entries whose version is missing or not a string are left
  // out either way.
  EXPECT_EQ(core::game::stable_loader_versions(games, Snapshots::excluded), (std::vector<std::string>{"1.20.1"}));
  EXPECT_EQ(core::game::stable_loader_versions(games, Snapshots::included),
            (std::vector<std::string>{"1.20.1", "23w31a"}));
  const auto tags = Json::parse(
      R"([{"version": "1.20", "version_type": "release"}, {"version": "b1.7.3", "version_type": "old_beta"}])");
  EXPECT_EQ(core::game::all_loader_versions(tags, Snapshots::excluded), (std::vector<std::string>{"1.20"}));
  // Surrounding spaces are trimmed, and entries without a loader version, or that are not objects,
  // are skipped without failing the list.
  EXPECT_EQ(
      core::game::collect_loader_versions(Json::parse(R"([{"loader": {"version": " 0.15.7 "}}, {"loader": {}}, 3])")),
      (std::vector<std::string>{"0.15.7"}));
  for (const auto* release : {"1.20", "1.20.1"}) EXPECT_TRUE(core::game::is_release_version(release)) << release;
  // A release has two or three numeric parts. Empty parts, as in "1..2" or after a final dot,
  // disqualify it.
  for (const auto* other : {"1", "1.20.1.2", "1.20.", "1..2", "1.20-pre1", "24w14a", ""})
    EXPECT_FALSE(core::game::is_release_version(other)) << other;
}

class ForgeProfile : public testing_support::TempHome {
 protected:
  const std::string id = "forge-47.2.0-1.20.1";
  fs::path root() const { return config::data_root_dir(); }
  fs::path record_file() const { return root() / "versions" / id / (id + ".json"); }

  void install_wrapper_profile() {
    ASSERT_TRUE(core::game::save_version_json(
        id, {{"mainClass", "io.github.zekerzhayard.forgewrapper.installer.Main"},
             {"inheritsFrom", "1.20.1"},
             {"assetIndex", {{"id", "5"}}},
             {"mavenFiles", {{{"name", "net.minecraftforge:forge:1.20.1-47.2.0:installer"}}}}}));
  }

  void build_installer(const fs::path& where) {
    fs::create_directories(where.parent_path());
    auto writer = base::zip::Writer::create(where).value();
    // No test creates the jar of the library meant for osx, so on other systems the switch can go
    // ahead only if the rules are applied first.
    ASSERT_TRUE(writer.add_bytes("version.json", R"({"mainClass": "cpw.mods.bootstraplauncher.BootstrapLauncher",
        "libraries": [{"name": "cpw.mods:bootstraplauncher:1.1.2"},
                      {"name": "only:osx:1", "rules": [{"action": "allow", "os": {"name": "osx"}}]}],
        "arguments": {"game": ["--launchTarget", "forgeclient"]}})"));
    // The bracketed client value is a Maven coordinate that stands for a file under libraries. The
    // server values and the BINPATCH paths are never created there, and must not hold the switch
    // back.
    ASSERT_TRUE(writer.add_bytes("install_profile.json", R"({"data": {
        "PATCHED": {"client": "[net.minecraftforge:forge:1.20.1-47.2.0:client]", "server": "[x:y:1:server]"},
        "BINPATCH": {"client": "/data/client.lzma", "server": "/data/server.lzma"}}})"));
    ASSERT_TRUE(writer.finish());
  }
};

TEST_F(ForgeProfile, SwitchesOnlyOnceLibrariesAndProcessorOutputsAreThere) {
  install_wrapper_profile();
  const auto wrapper_text = read(record_file());
  ASSERT_TRUE(core::game::apply_forge_installer_profile(id));  // no installer yet
  build_installer(root() / "libraries" / "net/minecraftforge/forge/1.20.1-47.2.0/forge-1.20.1-47.2.0-installer.jar");

  ASSERT_TRUE(core::game::apply_forge_installer_profile(id));  // a library is missing
  write(root() / "libraries" / "cpw/mods/bootstraplauncher/1.1.2/bootstraplauncher-1.1.2.jar", "jar");
  ASSERT_TRUE(core::game::apply_forge_installer_profile(id));  // the processors have not run
  // One comparison covers the three calls above: each reported success, yet none may have altered
  // the record's text.
  EXPECT_EQ(read(record_file()), wrapper_text);

  // The coordinate's fourth part becomes the file name's suffix, giving
  // forge-1.20.1-47.2.0-client.jar. The content is no real jar, so its presence is enough.
  write(root() / "libraries" / "net/minecraftforge/forge/1.20.1-47.2.0/forge-1.20.1-47.2.0-client.jar", "made");
  ASSERT_TRUE(core::game::apply_forge_installer_profile(id));
  const auto merged = Json::parse(read(record_file()));
  EXPECT_EQ(merged["mainClass"], "cpw.mods.bootstraplauncher.BootstrapLauncher");
  // The installer's profile has no assetIndex, so the value must be carried over from the stored
  // record, while mavenFiles has to go.
  EXPECT_EQ(merged["assetIndex"], Json({{"id", "5"}}));
  EXPECT_EQ(merged["inheritsFrom"], "1.20.1");
  EXPECT_FALSE(merged.contains("mavenFiles"));
}

TEST_F(ForgeProfile, LeavesOtherVersionsAlone) {
  ASSERT_TRUE(core::game::apply_forge_installer_profile("missing"));
  ASSERT_TRUE(core::game::save_version_json("Forge-1-1.20.1", {{"mainClass", "ForgeWrapper"}}));
  ASSERT_TRUE(core::game::apply_forge_installer_profile("Forge-1-1.20.1"));
  EXPECT_EQ(Json::parse(read(root() / "versions" / "Forge-1-1.20.1" / "Forge-1-1.20.1.json"))["mainClass"],
            "ForgeWrapper");
  // A record that exists but cannot be parsed is an error, unlike a missing one, which counts as
  // nothing to do.
  write(record_file(), "{not json");
  EXPECT_EQ(core::game::apply_forge_installer_profile(id).error().kind(), base::ErrorKind::Json);
}

}  // namespace
