/*
 * Checks what the system learns of an installed program: its shortcut file and its uninstall
 * entry. The shortcut test writes desktop entries into a temporary home and searches their text
 * for whole lines, so a character escaped once too often or too rarely fails it. The uninstall
 * test opens, fills, reopens, reads and removes one entry, each time by the same key.
 */
#include "base/paths.hpp"
#include "platform/shortcuts.hpp"
#include "platform/uninstall_entries.hpp"
#include "support.hpp"

namespace {

namespace fs = std::filesystem;

class InstallerPlatform : public testing_support::TempHome {};

TEST_F(InstallerPlatform, DesktopEntryQuotesTheProgramWhateverItsFolderHolds) {
  if (platform::shortcut_suffix() != ".desktop") GTEST_SKIP() << "desktop entries are the Linux shortcuts";
  const fs::path folder = home() / base::to_path(R"(Игры "лучшие" $HOME 100% \ok)");
  write(folder / "pellisar-launcher", "#!/bin/sh\n");
  const fs::path file = home() / "entry.desktop";
  // The line break in the name is deliberate: written raw it would end the Name line and begin a
  // line of its own, so it has to come out as a backslash and an "n".
  ASSERT_TRUE(platform::write_shortcut(file, {folder / "pellisar-launcher", "Pellisar\nLauncher"}));
  const std::string text = read(file);
  // Inside the quotes ", $ and \ take a backslash and % doubles; then every backslash doubles again.
  // With a "%" in the path the program starts through `env`, as GLib looks it up undoubled.
  const std::string exec =
      R"(Exec=env ")" + base::to_text(home()) + R"(/Игры \\"лучшие\\" \\$HOME 100%% \\\\ok/pellisar-launcher")";
  EXPECT_NE(text.find("\n" + exec + "\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\nName=Pellisar\\nLauncher\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("Icon="), std::string::npos) << "no picture was given: " << text;
  EXPECT_EQ(fs::status(file).permissions() & fs::perms::owner_exec, fs::perms::owner_exec);

  ASSERT_TRUE(platform::write_shortcut(file, {folder / "pellisar-launcher", "Pellisar", home() / "значок.png"}));
  EXPECT_NE(read(file).find("\nIcon=" + base::to_text(home() / "значок.png") + "\n"), std::string::npos) << read(file);
}

TEST_F(InstallerPlatform, UninstallEntryKeepsOtherValuesAndReadsOnlyText) {
  // The random part keeps this key apart from those of other runs where entries live in a place
  // that tests share.
  const std::string key = "PellisarTest" + platform::random_uuid().substr(0, 8);
  {
    auto entry = platform::UninstallEntry::open(key);
    ASSERT_TRUE(entry);
    ASSERT_TRUE(entry->set_text("Comments", "оставить"));
    ASSERT_TRUE(entry->set_text("InstallLocation", "/old"));
  }
  {
    // Opening again must find the entry as it was left: InstallLocation is replaced, while
    // Comments, not touched here, has to survive.
    auto entry = platform::UninstallEntry::open(key);
    ASSERT_TRUE(entry);
    ASSERT_TRUE(entry->set_text("InstallLocation", "/Игры/Pellisar Launcher"));
    ASSERT_TRUE(entry->set_number("NoModify", 1));
  }
  EXPECT_EQ(platform::read_uninstall_text(key, "Comments"), "оставить");
  EXPECT_EQ(platform::read_uninstall_text(key, "InstallLocation"), "/Игры/Pellisar Launcher");
  // A number reads as no text at all, just as a value that was never set does.
  EXPECT_EQ(platform::read_uninstall_text(key, "NoModify"), std::nullopt);
  EXPECT_EQ(platform::read_uninstall_text(key, "Missing"), std::nullopt);
  EXPECT_TRUE(platform::remove_uninstall_entry(key));
  // Removing an entry that is already gone counts as success, so a repeated removal does no harm.
  EXPECT_TRUE(platform::remove_uninstall_entry(key));
  EXPECT_EQ(platform::read_uninstall_text(key, "InstallLocation"), std::nullopt);
}

}  // namespace
