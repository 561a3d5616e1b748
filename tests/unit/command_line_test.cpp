// The game's command line from version records: merging of parents and children, the class path,
// argument rules, placeholders and the order of the parts.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "base/json.hpp"
#include "base/paths.hpp"
#include "core/game/launch/command_line.hpp"

namespace {

// A path below the test's data root as the program writes it: joined with the system's separator.
std::string data(std::string_view relative) {
  // Both halves go through the base conversions, so the Cyrillic root comes out in the same
  // encoding as the arguments it is compared with. Only the relative half has its slashes changed;
  // the root keeps the ones it was given, just as input_for hands it over.
  return base::to_text(base::to_path("/data/Мои игры") / base::to_path(relative).make_preferred());
}

namespace fs = std::filesystem;
using core::game::ChainLink;
using core::game::launch::CommandLineInput;
using Arguments = std::vector<std::string>;

// Reads the same text twice, because a chain link carries both the typed record and the raw JSON
// document. A record without an id gets an empty one.
ChainLink link(std::string_view text) {
  auto record = core::game::read_version_info(text);
  EXPECT_TRUE(record) << record.error().display();
  auto document = base::Json::parse(text);
  return ChainLink{document.value("id", std::string()), document, *record};
}

// Builds an input from a chain whose first link is the child and whose last is the root parent.
// The folders are fixed and do not follow the ids in the chain, so a test of another version still
// sees the 1.20.1 client jar and natives.
CommandLineInput input_for(std::vector<ChainLink> chain) {
  CommandLineInput input;
  input.chain = std::move(chain);
  const fs::path root = base::to_path("/data/Мои игры");
  input.folders = {.game = root / "instances" / "a",
                   .libraries = root / "libraries",
                   .assets = root / "assets",
                   .natives = root / "versions" / "1.20.1" / "natives",
                   .client_jar = root / "versions" / "1.20.1" / "1.20.1.jar",
                   .version = root / "versions" / "forge-1.20.1"};
  // The host is part of the input and is not asked of the machine, so rules and the class path
  // separator give the same line wherever the tests run.
  input.host = {.system = "linux", .arch = "x86_64", .class_path_separator = ':'};
  input.player = {.name = "Игрок Один", .uuid = "u-1", .access_token = "secret", .user_type = "msa"};
  input.memory_mb = 2048;
  return input;
}

// Finds the first exact match, or -1 when there is none. Order checks built on it need at least
// one side known to be present, since -1 also compares as less than a real place.
std::ptrdiff_t position(const Arguments& line, std::string_view argument) {
  const auto found = std::ranges::find(line, argument);
  return found == line.end() ? -1 : found - line.begin();
}

// An absent argument and one that ends the line both give an empty string, so this helper can only
// confirm values that are not empty.
std::string after(const Arguments& line, std::string_view argument) {
  const auto at = position(line, argument);
  return at < 0 || at + 1 >= static_cast<std::ptrdiff_t>(line.size()) ? std::string() : line[at + 1];
}

bool contains(const Arguments& line, std::string_view argument) { return position(line, argument) >= 0; }

// Holds entries that must drop out on 64-bit Linux as well as ones that must stay: a demo switch,
// quick play without a server, a Windows-only and an x86-only JVM argument, a library for osx, and
// one with only a natives map, which is unpacked and has no place on the class path.
const char* vanilla = R"({
  "id": "1.20.1", "type": "release", "mainClass": "net.minecraft.client.main.Main",
  "downloads": {"client": {"url": "https://example.invalid/client.jar"}},
  "assetIndex": {"id": "5"},
  "arguments": {
    "game": ["--username", "${auth_player_name}", "--version", "${version_name}", "--gameDir", "${game_directory}",
             {"rules": [{"action": "allow", "features": {"is_demo_user": true}}], "value": "--demo"},
             {"rules": [{"action": "allow", "features": {"is_quick_play_multiplayer": true}}],
              "value": ["--quickPlayMultiplayer", "${quickPlayMultiplayer}"]}],
    "jvm": [{"rules": [{"action": "allow", "os": {"name": "windows"}}], "value": "-XX:HeapDumpPath=x"},
            {"rules": [{"action": "allow", "os": {"arch": "x86"}}], "value": "-Xss1M"},
            "-Djava.library.path=${natives_directory}", "-cp", "${classpath}"]},
  "libraries": [
    {"name": "org.ow2.asm:asm:9.3"},
    {"name": "org.lwjgl:lwjgl:3.3.1"},
    {"name": "org.lwjgl:lwjgl:3.3.1:natives-linux", "rules": [{"action": "allow", "os": {"name": "linux"}}]},
    {"name": "ca.weblite:java-objc-bridge:1.1", "rules": [{"action": "allow", "os": {"name": "osx"}}]},
    {"name": "org.lwjgl.lwjgl:lwjgl-platform:2.9.4", "natives": {"linux": "natives-linux"}}]})";

// Shares org.ow2.asm:asm with the parent at a newer version, so the merge has to choose one. The
// blanks around the class name in the JVM argument are part of its value and must survive.
const char* fabric = R"({
  "id": "fabric-loader-0.15.7-1.20.1", "inheritsFrom": "1.20.1", "mainClass": "net.fabricmc.loader.impl.launch.knot.KnotClient",
  "arguments": {"jvm": ["-DFabricMcEmu= net.minecraft.client.main.Main "], "game": ["--fabric"]},
  "libraries": [{"name": "org.ow2.asm:asm:9.6"}, {"name": "net.fabricmc:fabric-loader:0.15.7"}]})";

TEST(CommandLine, AChildThatAddsComesAfterItsParentAndTheLoadersLibraryWins) {
  const auto input = input_for({link(fabric), link(vanilla)});
  const auto line = build_command_line(input);
  const auto path = core::game::launch::class_path(input);
  const auto libraries = input.folders.libraries;

  // The child's asm 9.6 stands where the parent's 9.3 stood, so overriding a version does not move
  // the library. Libraries the parent lacks follow the parent's own, and the client jar closes the
  // path.
  const std::vector<fs::path> expected{
      libraries / "org/ow2/asm/asm/9.6/asm-9.6.jar", libraries / "org/lwjgl/lwjgl/3.3.1/lwjgl-3.3.1.jar",
      libraries / "org/lwjgl/lwjgl/3.3.1/lwjgl-3.3.1-natives-linux.jar",
      libraries / "net/fabricmc/fabric-loader/0.15.7/fabric-loader-0.15.7.jar", input.folders.client_jar};
  EXPECT_EQ(path, expected);
  std::string joined;
  for (const auto& entry : expected) joined += (joined.empty() ? "" : ":") + base::to_text(entry);
  EXPECT_EQ(after(line, "-cp"), joined);

  // Parent's JVM arguments before the child's; the child's main class; the parent's game arguments first.
  EXPECT_LT(position(line, "-cp"), position(line, "-DFabricMcEmu= net.minecraft.client.main.Main "));
  // The main class directly follows the last JVM argument. The check above has already shown that
  // this argument is present, so the sum cannot come from a -1.
  EXPECT_EQ(position(line, "net.fabricmc.loader.impl.launch.knot.KnotClient"),
            position(line, "-DFabricMcEmu= net.minecraft.client.main.Main ") + 1);
  EXPECT_EQ(line.back(), "--fabric");
  // The version name is the id of the first link, not of the parent that declares the placeholder.
  EXPECT_EQ(after(line, "--version"), "fabric-loader-0.15.7-1.20.1");
  for (const auto* absent : {"--demo", "-XX:HeapDumpPath=x", "-Xss1M", "--quickPlayMultiplayer"})
    EXPECT_FALSE(contains(line, absent)) << absent;
}

// Some loaders' records repeat everything the parent has and still name it in inheritsFrom. Simply
// appending the child's arguments to the parent's would give --username and -cp twice; a count of
// one shows that the repeated lists were recognised.
TEST(CommandLine, AWholeCopyOfTheGamesRecordIsNotAddedToItsParentAgain) {
  auto whole = base::Json::parse(vanilla);
  whole["id"] = "fabric-loader-0.15.7-1.20.1";
  whole["inheritsFrom"] = "1.20.1";
  const auto line = build_command_line(input_for({link(whole.dump()), link(vanilla)}));
  EXPECT_EQ(std::ranges::count(line, "--username"), 1);
  EXPECT_EQ(std::ranges::count(line, "-cp"), 1);
}

TEST(CommandLine, PartsComeInTheirOrderAndValuesWithBlanksStayWhole) {
  auto input = input_for({link(vanilla)});
  input.agent = core::game::launch::AuthlibAgent{input.folders.libraries.parent_path() / "bin" / "authlib-injector.jar",
                                                 "https://auth.example"};
  input.linux_switches = {.unlock_experimental = true, .openal_library = "/usr/lib64/libopenal.so"};
  input.user_jvm_arguments = core::game::launch::split_arguments("-XX:+UseG1GC -Dnote=\"два слова\"");
  const auto line = build_command_line(input);

  const Arguments head(line.begin(), line.begin() + 6);
  // The agent comes first, then the Linux switch, the memory limit made from memory_mb (2048
  // becomes -Xmx2048M), the log4j property and last the user's own arguments. The quotes around
  // the two words are gone, but their blank has not split the argument.
  EXPECT_EQ(head, (Arguments{"-javaagent:" + data("bin/authlib-injector.jar") + "=https://auth.example",
                             "-XX:+UnlockExperimentalVMOptions", "-Xmx2048M", "-Dlog4j2.formatMsgNoLookups=true",
                             "-XX:+UseG1GC", "-Dnote=два слова"}));
  // The OpenAL property comes after the record's own JVM arguments, as the last one before the
  // main class.
  EXPECT_EQ(position(line, "-Dorg.lwjgl.openal.libname=/usr/lib64/libopenal.so") + 1,
            position(line, "net.minecraft.client.main.Main"));
  EXPECT_EQ(after(line, "--username"), "Игрок Один");
  EXPECT_EQ(after(line, "--gameDir"), data("instances/a"));

  // Only the system's name changes. The Linux switches are still set in the input and must have no
  // effect, while the record's rule for Windows now lets its argument through.
  input.host.system = "windows";
  const auto on_windows = build_command_line(input);
  EXPECT_FALSE(contains(on_windows, "-XX:+UnlockExperimentalVMOptions"));
  EXPECT_TRUE(contains(on_windows, "-XX:HeapDumpPath=x"));
}

TEST(CommandLine, JoiningUsesQuickPlayWhereTheRecordHasItElseServerAndPort) {
  // Setting a server is what turns on the quick play feature in the rules. The address is then
  // passed whole, port included, and the older --server pair must not appear beside it.
  auto modern = input_for({link(vanilla)});
  modern.server = "play.example:25570";
  const auto line = build_command_line(modern);
  EXPECT_EQ(after(line, "--quickPlayMultiplayer"), "play.example:25570");
  EXPECT_FALSE(contains(line, "--server"));

  // The older form keeps all game arguments in one string and has no JVM list. It names its assets
  // with a plain field where newer records have an assetIndex object.
  const auto legacy = link(R"({"id": "1.8.9", "mainClass": "net.minecraft.client.main.Main", "assets": "1.8",
    "minecraftArguments": "--username ${auth_player_name} --userProperties ${user_properties} --assetIndex ${assets_index_name}",
    "libraries": []})");
  struct Case {
    std::string server;
    std::string host;
    std::string port;
  };
  // Without a port the host gets 25565, Minecraft's usual one. Brackets are taken off an IPv6
  // address, so [::1]:25570 gives ::1 and 25570. In 2001:db8::7 the several colons mean a bare
  // address, and its last group must not be taken for a port.
  for (const auto& [server, host, port] :
       {Case{"play.example", "play.example", "25565"}, Case{"play.example:25570", "play.example", "25570"},
        Case{"[::1]:25570", "::1", "25570"}, Case{"[2001:db8::7]", "2001:db8::7", "25565"},
        Case{"2001:db8::7", "2001:db8::7", "25565"}}) {
    auto old = input_for({legacy});
    old.server = server;
    const auto old_line = build_command_line(old);
    EXPECT_EQ(after(old_line, "--server"), host);
    EXPECT_EQ(after(old_line, "--port"), port);
    // The name contains a blank, so the string has to be cut into arguments before the
    // placeholders are filled. The other way round, the value here would be only the first word.
    EXPECT_EQ(after(old_line, "--username"), "Игрок Один");
    EXPECT_EQ(after(old_line, "--userProperties"), "{}");
    EXPECT_EQ(after(old_line, "--assetIndex"), "1.8");
    // An old record says nothing of the library path or the class path.
    EXPECT_EQ(after(old_line, "-cp"), data("versions/1.20.1/1.20.1.jar"));
    EXPECT_TRUE(contains(old_line, "-Djava.library.path=" + data("versions/1.20.1/natives")));
  }
}

TEST(CommandLine, ForgeGetsItsWrapperPropertiesTheClientJarIgnoredAndCoordinatesAsPaths) {
  // The wrapper finds its files through three system properties: the installer in the version's
  // own folder, the libraries folder and the client jar. They are added for this main class, and
  // the last check of the test shows that the bootstrap launcher does not get them.
  const auto wrapper = link(R"({"id": "forge-1.20.1", "inheritsFrom": "1.20.1",
    "mainClass": "io.github.zekerzhayard.forgewrapper.installer.Main", "libraries": []})");
  const auto wrapped = build_command_line(input_for({wrapper, link(vanilla)}));
  EXPECT_TRUE(contains(wrapped, "-Dforgewrapper.installer=" + data("versions/forge-1.20.1/installer.jar")));
  EXPECT_TRUE(contains(wrapped, "-Dforgewrapper.librariesDir=" + data("libraries")));
  EXPECT_TRUE(contains(wrapped, "-Dforgewrapper.minecraft=" + data("versions/1.20.1/1.20.1.jar")));

  const auto merged = link(R"({"id": "forge-1.20.1", "inheritsFrom": "1.20.1",
    "mainClass": "cpw.mods.bootstraplauncher.BootstrapLauncher", "libraries": [],
    "arguments": {"jvm": ["-DignoreList=bootstraplauncher,${version_name}.jar", "-DlibraryDirectory=${library_directory}",
                          "-p", "${library_directory}/a.jar${classpath_separator}${library_directory}/b.jar"],
                  "game": ["--fml.mcpMappings", "[de.oceanlabs.mcp:mcp_config:1.20.1@zip]"]}})");
  const auto line = build_command_line(input_for({merged, link(vanilla)}));
  // The placeholder expands to the child's id and gives forge-1.20.1.jar, but the client jar on
  // the class path is called 1.20.1.jar. That real file name therefore has to be added to the
  // list.
  EXPECT_TRUE(contains(line, "-DignoreList=bootstraplauncher,forge-1.20.1.jar,1.20.1.jar"));
  EXPECT_TRUE(contains(line, "-DlibraryDirectory=" + data("libraries")));
  // The separator inside the argument is the host's, here a colon, and the slash after each
  // library folder is the one written in the record.
  EXPECT_EQ(after(line, "-p"), data("libraries") + "/a.jar:" + data("libraries") + "/b.jar");
  // A Maven path keeps its own slashes below the libraries folder, which Java takes on every system.
  EXPECT_EQ(
      after(line, "--fml.mcpMappings"),
      base::to_text(base::to_path(data("libraries")) / "de/oceanlabs/mcp/mcp_config/1.20.1/mcp_config-1.20.1.zip"));
  EXPECT_FALSE(std::ranges::any_of(line, [](const std::string& a) { return a.starts_with("-Dforgewrapper"); }));
}

// A value in square brackets is turned into a library path when the record itself wrote it. A
// player's name of the same shape must reach the game as typed, so coordinates may not be looked
// for in filled-in values. Both the argument list and the older single string are tried.
TEST(CommandLine, APlayersValuesAreNeverReadAsCoordinates) {
  const auto legacy = link(R"({"id": "1.6.4", "mainClass": "net.minecraft.client.main.Main", "libraries": [],
    "minecraftArguments": "--username ${auth_player_name} --session ${auth_session}"})");
  for (const auto& record : {link(vanilla), legacy}) {
    auto input = input_for({record});
    input.player.name = "[evil:name:1]";
    input.player.access_token = "[token:as:coordinate]";
    const auto line = build_command_line(input);
    EXPECT_EQ(after(line, "--username"), "[evil:name:1]") << record.id;
    // Only the older record passes the token as --session; the newer one here has no argument that
    // carries it.
    if (record.id == "1.6.4") {
      EXPECT_EQ(after(line, "--session"), "[token:as:coordinate]");
    }
  }
}

TEST(CommandLine, UserArgumentsSplitAtBlanksOutsideQuotes) {
  struct Case {
    std::string text;
    Arguments expected;
  };
  // A quote of one kind protects the other kind inside it, and an empty pair still makes an
  // argument, so the fourth text gives two: the property with "hi" in its quotes and an empty one.
  // A backslash stands for itself, which keeps Windows paths intact.
  const std::vector<Case> cases{
      {"", {}},
      {"  -Xss2M\t -XX:+UseG1GC ", {"-Xss2M", "-XX:+UseG1GC"}},
      {"-Da=\"b c\" '-Dd=e f'", {"-Da=b c", "-Dd=e f"}},
      {"-Dq='say \"hi\"' \"\"", {"-Dq=say \"hi\"", ""}},
      {"-Dpath=\"C:\\Игры\\Мир\"", {"-Dpath=C:\\Игры\\Мир"}},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(core::game::launch::split_arguments(text), expected) << text;
}

// The recorded version records, when a folder of them is at hand, leave no placeholder unfilled.
TEST(CommandLine, EveryRecordedVersionLeavesNoPlaceholder) {
  const char* samples = std::getenv("PELLISAR_SAMPLES");
  if (!samples) GTEST_SKIP() << "PELLISAR_SAMPLES names no folder of recorded answers";
  int records = 0;
  for (const auto& entry : fs::directory_iterator(fs::path(samples) / "game")) {
    std::ifstream file(entry.path());
    std::stringstream text;
    text << file.rdbuf();
    // With exceptions turned off, text that is not JSON gives a value that is not an object, and
    // the next line passes over it along with other answers in the folder.
    const auto document = base::Json::parse(text.str(), nullptr, false);
    if (!document.is_object() || !document.contains("mainClass")) continue;
    ++records;
    // Running each record with and without a server also covers the arguments that appear only
    // when joining.
    for (const auto* server : {"", "play.example:25570"}) {
      auto input = input_for({link(text.str())});
      input.server = server;
      for (const auto& argument : build_command_line(input))
        EXPECT_EQ(argument.find("${"), std::string::npos) << entry.path() << ": " << argument;
    }
  }
  // Without this a folder holding no version records would pass, having checked nothing.
  EXPECT_GT(records, 0);
}

}  // namespace
