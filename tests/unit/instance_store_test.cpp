/*
 * Exercises the instance store on a real temporary data folder: how names become ids and folders,
 * how records are read, listed and rewritten, and what ids that are no plain folder name may
 * reach. A test usually creates instances, changes them through the core functions and reads the
 * result back through the listing, so that writing and reading are checked together. The record
 * tests work on text alone and need no folder. The last test compares the whole home before and
 * after, which catches a stray write wherever it lands.
 */
#include <future>
#include <set>

#include "base/paths.hpp"
#include "config/data_root.hpp"
#include "core/instance/folders.hpp"
#include "core/instance/removal.hpp"
#include "core/instance/store.hpp"
#include "core/instance/worlds.hpp"
#include "core/modpack/new_instance.hpp"
#include "core/servers/recent_servers.hpp"
#include "support.hpp"

namespace {

namespace fs = std::filesystem;
using base::to_path;

// Gives the store tests a temporary home, a short way to create an instance and a picture of a
// folder tree to compare.
class Instances : public testing_support::TempHome {
 protected:
  fs::path instances() const { return config::data_root_dir() / "instances"; }

  // Returns the new id, or an empty string after recording the failure. EXPECT is used because
  // ASSERT returns without a value and so cannot stand in a function that returns a string.
  std::string create(const std::string& name) {
    auto id = core::create_instance_dir({.name = name, .game_version = "1.20.1", .loader = "vanilla"});
    EXPECT_TRUE(id) << id.error().display();
    return id.value_or("");
  }

  // Every path below `root` with its content, so that "nothing changed" is one comparison.
  static std::map<std::string, std::string> snapshot(const fs::path& root) {
    // Keys are paths relative to `root`, and whatever is not a regular file gets "/" as its
    // content. Added, removed and changed files all show, but times and permissions do not.
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root))
      files[base::to_text(fs::relative(entry.path(), root))] = entry.is_regular_file() ? read(entry.path()) : "/";
    return files;
  }
};

TEST(InstanceIds, NamesBecomeIdsOfLettersDigitsAndUnderscores) {
  // Outer blanks are trimmed, each inner space becomes one underscore, and characters that are
  // neither letters, digits nor underscores are dropped: "My Pack 1.20.1" loses its dots and gives
  // "My_Pack_1201". Number signs such as "Ⅻ" and "½" count as digits. When nothing is left, as
  // with "!!!", the id is "instance".
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"My Pack 1.20.1", "My_Pack_1201"},
      {"  Сборка №2  ", "Сборка_2"},
      {"a  b", "a__b"},
      {"!!!", "instance"},
      {"___", "___"},
      {"", "instance"},
      {"\tFabric_1.20", "Fabric_120"},
      {"日本語 Ⅻ ½", "日本語_Ⅻ_½"},
  };
  for (const auto& [name, id] : cases) EXPECT_EQ(core::instance_id_from_name(name), id) << name;
}

// Read from text, a fault names where it lies.
TEST(InstanceRecord, ReadsTheObjectAndTheArrayForm) {
  // Gives "ok" or the bare message, so that a table row can hold either outcome.
  const auto read = [](std::string_view text) {
    auto record = base::parse_as<config::InstanceConfig>(text);
    return record ? std::string("ok") : record.error().inner();
  };
  // The first four elements are required in the array form and the other four may be left out.
  // Positions count from 1: in `["a","b","1"]` column 13 is the closing bracket, where the array
  // turns out too short, and a ninth element is reported at its own column 31. Columns start again
  // after a line break. Field names are case-sensitive, so "Name" leaves `name` missing, and the
  // first problem met is the one reported, which is why a wrong type comes before the repeated key
  // after it.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {R"({"id":"a","name":"b","game_version":"1","loader":"vanilla"})", "ok"},
      {R"(["a","b","1","vanilla"])", "ok"},
      {R"(["a","b","1","vanilla","", "", null, 5])", "ok"},
      {R"(["a","b","1"])", "invalid length 3, expected struct InstanceConfig with 8 elements at line 1 column 13"},
      {R"(["a","b","1","v","","",null,0,9])", "trailing characters at line 1 column 31"},
      {R"(["a","b","1","v","","",null,0 ,
          9])",
       "trailing characters at line 2 column 11"},
      {R"(["a","b","1","v","","",null,"x",9])", "invalid type: string \"x\", expected u64 at line 1 column 31"},
      {R"(["a","b","1","v","","",[true],0])",
       "invalid length 1, expected struct InstanceSettings with 5 elements at line 1 column 29"},
      {R"({"id":"a","Name":"b","game_version":"1","loader":"v"})", "missing field `name` at line 1 column 53"},
      {R"({"id":"a","name":"b","game_version":"1","loader":"v","loader_version":null})",
       "invalid type: null, expected a string at line 1 column 74"},
      {R"({"id":"a","name":"b","game_version":"1","loader":"v","playtime":-1})",
       "invalid value: integer `-1`, expected u64 at line 1 column 66"},
      {R"({"id":"a","name":"b","name":"c","game_version":"1","loader":"v"})",
       "duplicate field `name` at line 1 column 31"},
      {R"({"id":"a","name":5,"name":"c","game_version":"1","loader":"v"})",
       "invalid type: integer `5`, expected a string at line 1 column 18"},
  };
  for (const auto& [text, outcome] : cases) EXPECT_EQ(read(text), outcome) << text;
  // A parsed value is counted whole, and its repeated keys are already one.
  const auto from_value = [](std::string_view text) {
    // Here the text is parsed before the record is read, so no line or column is left to report.
    // Of a repeated key the last value stays, so the `5` is gone before its type could matter.
    auto record = base::read_record<config::InstanceConfig>(base::Json::parse(text));
    return record ? std::string("ok") : record.error().inner();
  };
  EXPECT_EQ(from_value(R"(["a","b","1","v","","",null,0,9])"), "invalid length 9, expected fewer elements in array");
  EXPECT_EQ(from_value(R"({"id":"a","name":5,"name":"c","game_version":"1","loader":"v"})"), "ok");
}

TEST_F(Instances, CollidingNamesTakeTheFirstFreeSuffix) {
  EXPECT_EQ(create("Мир"), "Мир");
  EXPECT_EQ(create("Мир"), "Мир_2");
  // The exclamation mark is dropped from the id, so this name collides with the first two and
  // takes the next number.
  EXPECT_EQ(create("Мир!"), "Мир_3");
  fs::remove_all(instances() / to_path("Мир_2"));
  // Numbers are not handed out once and for all: the suffix freed by the removal is the lowest one
  // free and is used again.
  EXPECT_EQ(create("Мир"), "Мир_2");
  // A stray file of that name is taken too, and so is a device name on any system.
  write(instances() / "Files", "");
  EXPECT_EQ(create("Files"), "Files_2");
  EXPECT_EQ(create("CON"), "CON_");
  const auto listed = core::list_instances();
  ASSERT_TRUE(listed);
  // Three "Мир" instances, "Files_2" and "CON_" make five. The stray file "Files" blocks its name
  // but is not listed.
  EXPECT_EQ(listed->size(), 5u);
}

// A pack's install or import takes the same road as a hand-made instance, so that a pack named like a
// device is listed, exported and deleted like any other.
TEST_F(Instances, PacksNamedLikeDevicesTakeTheSuffixOfHandMadeInstances) {
  // Device names are recognised in upper, lower and mixed case, and the case as typed is kept in
  // the id.
  for (const std::string name : {"Con", "aux", "NUL", "COM1", "lpt9"}) {
    auto pack = core::modpack::NewInstance::claim(name);
    ASSERT_TRUE(pack) << pack.error().display();
    pack->keep();
    EXPECT_EQ(pack->id(), name + "_");
    // The pack already holds "Con_", so the hand-made instance of the same name adds the collision
    // suffix "_2" to that id and becomes "Con__2".
    EXPECT_EQ(create(name), name + "__2");
    EXPECT_TRUE(fs::is_directory(instances() / base::to_path(name + "_")));
  }
}

TEST_F(Instances, CreationsAtOnceNeverShareAFolder) {
  std::vector<std::future<std::string>> creations;
  // The eight tasks ask for the same name and may run at the same time, so finding a free name and
  // taking it must not come apart: two tasks could otherwise settle on one folder.
  for (int i = 0; i < 8; ++i) creations.push_back(std::async(std::launch::async, [&] { return create("Параллель"); }));
  std::set<std::string> ids;
  for (auto& creation : creations) ids.insert(creation.get());
  // A shared id would collapse in the set and give fewer than eight. The listing is counted as
  // well, since a single failed creation returns an empty string, which the set would still count
  // as an id.
  EXPECT_EQ(ids.size(), 8u);
  EXPECT_EQ(core::list_instances()->size(), 8u);
}

TEST_F(Instances, CreationKeepsTheNameAsTypedAndCopiesTheIcon) {
  // The upper-case extension must survive the copy, and a source without an extension is stored as
  // "icon.png".
  write(home() / "photo.JPG", "jpeg");
  write(home() / "noext", "png");
  const auto with_icon = core::create_instance_dir({.name = "  Ёлка  ",
                                                    .game_version = "1.21",
                                                    .loader = "fabric",
                                                    .loader_version = "0.16",
                                                    .icon_source = base::to_text(home() / "photo.JPG")});
  ASSERT_TRUE(with_icon);
  const auto without_extension =
      core::create_instance_dir({.name = "b", .loader = "vanilla", .icon_source = base::to_text(home() / "noext")});
  const auto missing_icon =
      core::create_instance_dir({.name = "c", .loader = "vanilla", .icon_source = base::to_text(home() / "gone.png")});
  // An icon source that does not exist fails neither the creation nor the listing: the instance
  // "c" simply has no icon.
  ASSERT_TRUE(without_extension && missing_icon);

  EXPECT_EQ(read(instances() / to_path(*with_icon) / "icon.JPG"), "jpeg");
  EXPECT_EQ(read(instances() / "b" / "icon.png"), "png");
  const auto listed = core::list_instances();
  ASSERT_TRUE(listed);
  std::map<std::string, config::InstanceConfig> by_id;
  for (const auto& instance : *listed) by_id[instance.id] = instance;
  EXPECT_EQ(by_id[*with_icon].name, "  Ёлка  ");
  EXPECT_EQ(by_id[*with_icon].loader_version, "0.16");
  // The listing gives the resolved path of the icon, so the expected path is resolved too.
  // Otherwise a temporary folder reached through a link would make equal files compare as
  // different.
  EXPECT_EQ(to_path(by_id[*with_icon].icon), fs::canonical(instances() / to_path(*with_icon) / "icon.JPG"));
  EXPECT_EQ(by_id["c"].icon, "");
}

TEST_F(Instances, ListingResolvesIconsAndTrustsTheFolderForTheId) {
  // Builds the text of a record whose id need not match the folder it is written to.
  const auto record = [](std::string_view id, std::string_view icon) {
    return base::Json{{"id", id}, {"name", "n"}, {"game_version", "1"}, {"loader", "vanilla"}, {"icon", icon}}.dump();
  };
  // The leading space is part of the test: a web address is listed without it, while the blank
  // icon below is listed exactly as written.
  write(instances() / "web" / "instance.json", record("web", " https://example.org/i.png"));
  // The named icon does not exist, so the listing falls back to "icon.webp" in the same folder.
  // The hidden ".icon.png" must not be chosen.
  write(instances() / "fallback" / "instance.json", record("fallback", "missing.png"));
  write(instances() / "fallback" / "icon.webp", "");
  write(instances() / "fallback" / ".icon.png", "");
  write(instances() / "blank" / "instance.json", record("blank", "   "));
  // The folder is called "copy" but its record says "original". Listing it as "copy" keeps the id
  // usable as the path to the folder.
  write(instances() / "copy" / "instance.json", record("original", ""));
  // An unreadable record, a folder without a record and a loose file are left out, and they must
  // not make the listing fail for the others.
  write(instances() / "broken" / "instance.json", "{");
  fs::create_directories(instances() / "empty");
  write(instances() / "stray.json", "{}");
  // Files elsewhere on the disk are never an instance's icon: not by their path, nor through a link.
  write(home() / "private.png", "secret");
  const auto outside = base::to_text(home() / "private.png");
  write(instances() / "absolute" / "instance.json", record("absolute", outside));
  write(instances() / "linked" / "instance.json", record("linked", "icon.png"));
  const bool linked = link_file(home() / "private.png", instances() / "linked" / "icon.png");
  // An absolute path is accepted when it leads into the instance's own folder, unlike the one in
  // "absolute".
  write(instances() / "inside" / "instance.json", record("inside", base::to_text(instances() / "inside" / "own.png")));
  write(instances() / "inside" / "own.png", "");

  const auto listed = core::list_instances();
  ASSERT_TRUE(listed);
  std::map<std::string, std::string> icons;
  for (const auto& instance : *listed) icons[instance.id] = instance.icon;
  // Where no link can be made, "icon.png" does not exist and the name is listed as written. With
  // the link the file exists but resolves outside the folder, so the icon is empty.
  const std::map<std::string, std::string> expected = {
      {"web", "https://example.org/i.png"},
      {"fallback", base::to_text(fs::canonical(instances() / "fallback" / "icon.webp"))},
      {"blank", "   "},
      {"copy", ""},
      {"absolute", ""},
      {"linked", linked ? "" : "icon.png"},
      {"inside", base::to_text(fs::canonical(instances() / "inside" / "own.png"))}};
  EXPECT_EQ(icons, expected);
}

TEST_F(Instances, RewritesChangeOneGroupAndRefuseWhatDoesNotRead) {
  const std::string id = create("Ред");
  // Each call rewrites the record that the previous one left. The values are checked after the
  // last call, so a rewrite that dropped another group's fields would show.
  ASSERT_TRUE(core::set_instance_core(id, "1.21.4", "fabric", "0.16.9"));
  ASSERT_TRUE(core::set_instance_settings(id, {.override_global = true, .ram_mb = 6144, .jvm_args = "-Xss2m"}));
  ASSERT_TRUE(core::set_instance_name(id, "Новое имя"));
  ASSERT_TRUE(core::add_instance_playtime(id, 90));
  const auto listed = core::list_instances();
  ASSERT_TRUE(listed && listed->size() == 1);
  const auto& instance = listed->front();
  EXPECT_EQ(instance.game_version, "1.21.4");
  EXPECT_EQ(instance.loader_version, "0.16.9");
  EXPECT_EQ(instance.name, "Новое имя");
  ASSERT_TRUE(instance.settings);
  EXPECT_EQ(instance.settings->ram_mb, 6144u);
  EXPECT_EQ(instance.playtime, 90u);

  write(instances() / "bad" / "instance.json", "{not json");
  const auto refused = core::set_instance_name("bad", "x");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().display(), "Custom: Сборка не найдена");
  // A record that cannot be read must stay byte for byte as it was, so that a user can still
  // repair it by hand.
  EXPECT_EQ(read(instances() / "bad" / "instance.json"), "{not json");
  EXPECT_EQ(core::set_instance_core("nobody", "1", "vanilla", "").error().display(), "Custom: Сборка не найдена");
  EXPECT_FALSE(fs::exists(instances() / "nobody"));
  // Adding zero succeeds even on an unreadable record, while adding one has to read it and fails.
  // Comparing `rfind(prefix, 0)` with 0 tests how the message begins.
  EXPECT_TRUE(core::add_instance_playtime("bad", 0));
  EXPECT_EQ(core::add_instance_playtime("bad", 1).error().display().rfind("Custom: instance.json: ", 0), 0u);
}

TEST_F(Instances, PlaytimeStopsAtTheLargestCount) {
  const std::string id = create("p");
  constexpr auto largest = std::numeric_limits<std::uint64_t>::max();
  ASSERT_TRUE(core::add_instance_playtime(id, largest - 6));
  // The sum would be four past the largest value and wrap around to 3. The count must stay at the
  // largest value instead.
  ASSERT_TRUE(core::add_instance_playtime(id, 10));
  EXPECT_EQ(core::list_instances()->front().playtime, largest);
}

TEST_F(Instances, SubfoldersLeaveOutLinksHiddenFoldersAndCrashReports) {
  const std::string id = create("sub");
  for (const char* name : {"mods", "Saves", ".fabric", "crash-reports", "мир"})
    fs::create_directories(instances() / id / to_path(name));
  write(instances() / id / "options.txt", "");
  fs::create_directories(home() / "elsewhere");
  // The result is not checked, because the expected list is the same whether or not the link could
  // be made.
  link_folder(home() / "elsewhere", instances() / id / "linked");
  // The order is by bytes: upper-case Latin letters come before lower-case ones, and Cyrillic
  // letters follow both in UTF-8.
  EXPECT_EQ(core::list_instance_subfolders(id), (std::vector<std::string>{"Saves", "mods", "мир"}));
  EXPECT_TRUE(core::list_instance_subfolders("gone").empty());
}

TEST_F(Instances, HostileIdsChangeNothingOutsideInstances) {
  const std::string id = create("victim");
  // These files are bait. Taken as a path, ".." would find a readable record in the data root, and
  // repairing it would remove this version folder. The absolute path in the list below leads to
  // the record and pack source under "outside".
  fs::create_directories(config::data_root_dir() / "versions" / "1.20.1");
  write(config::data_root_dir() / "instance.json",
        R"({"id":"x","name":"root","game_version":"1.20.1","loader":"vanilla"})");
  write(home() / "outside" / "instance.json", R"({"id":"x","name":"out","game_version":"1.20.1","loader":"vanilla"})");
  write(home() / "outside" / "pack_source.json", "{}");
  const auto before = snapshot(home());

  // The ids cover parent and current folders, blanks, both kinds of separator, drive and network
  // paths, device names and a name of dots alone. They are refused on every system, not just where
  // they have a special meaning.
  const std::vector<std::string> hostile = {"..",      ".",
                                            "",        " ",
                                            "a/b",     "a\\b",
                                            "C:x",     "CON",
                                            "nul.txt", "../..",
                                            "..\\..",  base::to_text(home() / "outside"),
                                            "/",       "\\\\server\\share",
                                            "..."};
  for (const auto& bad : hostile) {
    EXPECT_FALSE(core::set_instance_name(bad, "pwned")) << bad;
    EXPECT_FALSE(core::set_instance_core(bad, "1", "vanilla", "")) << bad;
    // Playtime, pack source and the two lists answer an id that names no instance without an
    // error, so for the first two it is the snapshot that shows nothing was written.
    EXPECT_TRUE(core::add_instance_playtime(bad, 5)) << bad;
    EXPECT_TRUE(core::remove_pack_source(bad)) << bad;
    EXPECT_TRUE(core::list_instance_subfolders(bad).empty()) << bad;
    EXPECT_TRUE(core::list_worlds(bad).empty()) << bad;
    // The empty id is no instance but the settings' own list, which these may change.
    if (!bad.empty()) {
      EXPECT_FALSE(core::update_last_world(bad, "w")) << bad;
      EXPECT_FALSE(core::add_recent_server("host", "n", bad)) << bad;
      EXPECT_FALSE(core::import_servers_from_dat(bad)) << bad;
    }
    EXPECT_FALSE(core::repair_core(bad)) << bad;
  }
  // The settings file is outside instances but is ours to write; compare without it.
  auto after = snapshot(home());
  std::erase_if(after, [](const auto& item) { return item.first.find("settings.json") != std::string::npos; });
  EXPECT_EQ(after, before);
}

}  // namespace
