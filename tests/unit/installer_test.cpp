/*
 * Runs the installer's parts in a temporary home and checks what they leave on disk, in the
 * uninstall entry and in the events. The plain tests feed helpers with tables of cases, while
 * those on the `Installer` fixture build a payload, call `install` or `uninstall` and read the
 * results back. Events are kept in order, so the percents and the last event tell how far a run
 * came. `uninstall` gets nothing but the event sink and has to find the folder by what `install`
 * left, so a test installs before it expects a removal.
 */
#include <fstream>

#include "base/paths.hpp"
#include "installer/disk_space.hpp"
#include "installer/install_record.hpp"
#include "installer/names.hpp"
#include "installer/payload.hpp"
#include "installer/registration.hpp"
#include "installer/removal.hpp"
#include "installer_support.hpp"
#include "lib/progress.hpp"
#include "lib/runs.hpp"
#include "lib/state.hpp"
#include "platform/disk.hpp"
#include "platform/folders.hpp"
#include "platform/shortcuts.hpp"
#include "platform/system.hpp"
#include "platform/uninstall_entries.hpp"

namespace {

namespace fs = std::filesystem;
using testing_support::RecordedEvents;
using testing_support::write_payload_zip;

TEST(InstallerPayload, ZipInAnyLetterCaseIsAnArchive) {
  // Just the extension of the last name counts: "zip" alone has none, "/a/pack.zip/" ends in an
  // empty name, and in "pack.zip.part" the extension is ".part".
  const std::pair<const char*, bool> cases[] = {
      {"pack.zip", true},       {"pack.ZIP", true}, {"pack.Zip", true}, {"архив.zIp", true}, {"/a/b.c/pack.zip", true},
      {"pack.zip.part", false}, {"pack.7z", false}, {"zip", false},     {"pack", false},     {"/a/pack.zip/", false},
  };
  for (const auto& [name, archive] : cases) EXPECT_EQ(installer::is_archive(base::to_path(name)), archive) << name;
}

TEST(InstallerCommandLine, FirstPayloadAndAnyUninstallCount) {
  struct Case {
    std::vector<std::string> arguments;
    std::optional<std::string> payload;
    installer::Mode mode;
  };
  // "--payload" takes the next argument as it stands, even another "--payload", and the first one
  // that has a value wins; as the last argument it gives nothing. "--uninstall" works at any
  // position, but other letter case, a single dash or "=1" makes it a different word, which is
  // passed over without an error.
  const Case cases[] = {
      {{"setup"}, std::nullopt, installer::Mode::install},
      {{"setup", "--payload"}, std::nullopt, installer::Mode::install},
      {{"setup", "--payload", "a", "--payload", "b"}, "a", installer::Mode::install},
      {{"setup", "--payload", "--payload", "b"}, "--payload", installer::Mode::install},
      {{"setup", "--payload", "p.zip", "--uninstall"}, "p.zip", installer::Mode::uninstall},
      {{"setup", "--UNINSTALL", "-uninstall", "--uninstall=1", "--payload=x"}, std::nullopt, installer::Mode::install},
  };
  for (const auto& c : cases) {
    const auto state = installer::read_command_line(c.arguments);
    EXPECT_EQ(state.payload ? std::optional(base::to_text(*state.payload)) : std::nullopt, c.payload);
    EXPECT_EQ(state.mode, c.mode);
  }
}

TEST(InstallerRecord, SameFolderIgnoresSeparatorsButNotNames) {
  // Both kinds of slash, doubled ones, a "." step and a slash at the end make no difference.
  // Letter case, a missing root and a missing last name do. The first case holds on each platform,
  // so backslashes are understood on Linux too.
  const std::tuple<const char*, const char*, bool> cases[] = {
      {"C:\\Games\\Pellisar", "C:/Games/Pellisar/", true},
      {"/home/u/./Pellisar", "/home/u//Pellisar", true},
      {"/home/u/Pellisar", "/home/u/pellisar", false},
      {"/home/u/Pellisar", "home/u/Pellisar", false},
      {"/home/u/Pellisar", "/home/u", false},
  };
  for (const auto& [a, b, same] : cases) EXPECT_EQ(installer::same_folder(a, b), same) << a << " vs " << b;
}

TEST(InstallerRecord, ReinstallAddsToTheListOnce) {
  // Earlier names keep their order and new ones follow: "b/c" and "a" are known already, and "d"
  // comes twice but is added once.
  EXPECT_EQ(installer::merged_file_list({"a", "b/c"}, {"b/c", "d", "a", "d"}),
            (std::vector<std::string>{"a", "b/c", "d"}));
}

TEST(InstallerDefaults, FirstAbsoluteBaseNamesTheFolder) {
  using Bases = std::vector<std::optional<fs::path>>;
  // Made absolute by the running system, as a fixed text such as "/roaming" would not count as
  // absolute on Windows.
  const fs::path roaming = fs::absolute("roaming");
  const fs::path home = fs::absolute("home");
  EXPECT_EQ(installer::default_install_folder(Bases{std::nullopt, roaming, home}), roaming / "Pellisar Launcher");
  // An empty or relative variable would make a folder relative to wherever the installer was started.
  EXPECT_EQ(installer::default_install_folder(Bases{fs::path(""), fs::path("rel"), home}), home / "Pellisar Launcher");
  // Without a usable base there is no default at all, rather than a relative one.
  EXPECT_EQ(installer::default_install_folder(Bases{std::nullopt}), std::nullopt);
}

TEST(InstallerDiskSpace, SizesAreFractionsOfGibibytesAndEqualIsNotEnough) {
  const auto info =
      installer::disk_space_info(installer::unmeasured_payload_bytes, installer::unmeasured_payload_bytes);
  // Bytes are divided by 2^30: 0.09765625 * 1024 = 100, so the size assumed for an unmeasured
  // payload is 100 MiB. The fraction is a sum of powers of two, which a double holds exactly, so
  // comparing with == works.
  EXPECT_EQ(info.required_gb, 0.09765625);
  EXPECT_FALSE(info.enough);
  // One byte above the requirement is enough, which fixes the comparison as "greater than" and not
  // "at least".
  EXPECT_TRUE(
      installer::disk_space_info(installer::unmeasured_payload_bytes + 1, installer::unmeasured_payload_bytes).enough);
  // 2^31 / 2^30 = 2.0. Comparing the text also fixes the order of the keys and the ".0" on whole
  // numbers, which a comparison of values would miss.
  EXPECT_EQ(base::to_compact(base::to_ordered_json(installer::disk_space_info(1ull << 31, 0))),
            R"({"available_gb":2.0,"required_gb":0.0,"enough":true})");
}

TEST(InstallerDiskSpace, ANetworkShareCountsNoRoom) {
  if (platform::executable_suffix() != ".exe") GTEST_SKIP() << "shares are named so on Windows only";
  for (const auto* share : {R"(\\server\share\folder)", "//server/share/folder"})
    EXPECT_EQ(platform::free_bytes_for(share), 0u) << share;
  // A drive letter without a slash means a path relative to that drive's current folder. It is no
  // share, so its room still has to be measured.
  EXPECT_GT(platform::free_bytes_for("C:games"), 0u);
}

TEST(InstallerEvents, ProgressKeepsItsKeyOrderAndFraction) {
  RecordedEvents events;
  std::string text;
  // Keeps the payload as raw text. `RecordedEvents` parses it, and a parsed value no longer shows
  // in what order the keys came or whether 100 was written as 100.0.
  class Capture final : public base::Events {
   public:
    explicit Capture(std::string& out) : out_(out) {}
    // The assignment copies the characters, so the text stays valid after the call, when the view
    // may not. A later event replaces the earlier one.
    void emit_json(std::string_view, std::string_view payload) override { out_ = payload; }

   private:
    std::string& out_;
  } capture(text);
  installer::emit_progress(capture, 100, "Установка завершена!");
  EXPECT_EQ(text, R"({"percent":100.0,"status":"Установка завершена!"})");
  installer::emit_error(capture, "Ошибка \"x\"");
  // An error's payload is a bare JSON string, not an object with keys as progress has.
  EXPECT_EQ(text, R"("Ошибка \"x\"")");
}

// Gives each test a home of its own, with helpers that name folders in it, make a payload and read
// the list of installed files.
class Installer : public testing_support::TempHome {
 protected:
  void SetUp() override {
    // Goes first, as the steps below already use the temporary home.
    TempHome::SetUp();
    fs::create_directories(home() / "Desktop");
    // On Windows the uninstall entry lives in the registry, which the tests share; each starts without one.
    installer::unregister_uninstall();
  }

  fs::path folder(std::string_view name) const { return home() / base::to_path(name); }

  // A payload folder holding the launcher and a file under a Cyrillic name.
  fs::path payload_folder() const {
    // The folder is the same on each call and isn't emptied, so a second call writes the two files
    // again and keeps what a test has added. The reinstall test relies on that.
    const fs::path payload = folder("сборка");
    write(payload / installer::launcher_file(), "#!/bin/sh\n");
    write(payload / base::to_path("ресурсы/значок.png"), "png");
    return payload;
  }

  // Returns the list as raw JSON text, so a search in it also shows how names are spelled.
  static std::string listed(const fs::path& install) {
    return read(install / ".installer_meta" / "installed_files.json");
  }
};

TEST_F(Installer, UsablePathsAreAbsoluteWithAnExistingParent) {
  write(folder("file"), "x");
  // The parent decides: "missing/Игры" fails as "missing" isn't there, and "file/inside" fails as
  // its parent is a plain file. A path that is itself a plain file is refused too, while the root
  // passes although nothing lies above it.
  const std::pair<std::string, bool> cases[] = {
      {"", false},
      {"Games", false},
      {"relative/Games", false},
      {base::to_text(folder("Игры")), true},
      {base::to_text(folder("missing/Игры")), false},
      {base::to_text(folder("file")), false},
      {base::to_text(folder("file/inside")), false},
      {base::to_text(home().root_path()), true},
  };
  for (const auto& [path, usable] : cases) EXPECT_EQ(installer::is_usable_install_path(path), usable) << path;
}

TEST_F(Installer, DefaultFolderIsBelowLocalAppDataThenAppDataWhenAbsolute) {
  if (platform::system_name() != "windows") GTEST_SKIP() << "the two variables are Windows' own";
  const fs::path local = folder("Local");
  const fs::path roaming = folder("Roaming");
  // The first absolute value wins: a relative LOCALAPPDATA is passed over for APPDATA, and with
  // both empty the fixed folder under Program Files is left.
  const std::tuple<std::string, std::string, fs::path> cases[] = {
      {base::to_text(local), base::to_text(roaming), local / "Pellisar Launcher"},
      {"relative", base::to_text(roaming), roaming / "Pellisar Launcher"},
      {"", "", fs::path("C:\\Program Files") / "Pellisar Launcher"},
  };
  for (const auto& [local_value, roaming_value, expected] : cases) {
    // Both variables are set on each turn, so that no value of the case before stays in force.
    testing_support::set_environment("LOCALAPPDATA", local_value);
    testing_support::set_environment("APPDATA", roaming_value);
    EXPECT_EQ(base::to_path(installer::default_install_path()), expected) << local_value << " " << roaming_value;
  }
}

TEST_F(Installer, InstallInfoKeepsItsForm) {
  const fs::path install = folder("Лаунчер");
  // The path goes into the record as it was given, with its mixed slashes and the one at the end.
  // The backslash and the quotes are there to be escaped: `\"` in the path becomes `\\\"` in the
  // file. The comparison is exact, so the indent of two spaces, the order of the keys and the
  // missing line break at the end belong to the format.
  ASSERT_TRUE(installer::write_install_info(install, "C:/Игры\\\"Pellisar\"/"));
  EXPECT_EQ(read(install / ".installer_meta" / "install_info.json"),
            "{\n  \"install_path\": \"C:/Игры\\\\\\\"Pellisar\\\"/\",\n  \"version\": \"1.0.9-beta.7\"\n}");
}

// The record is the run's last step; the page shows its failure as the system tells it, with no path.
TEST_F(Installer, RecordThatCannotBeWrittenFailsWithTheSystemsTextAlone) {
  const fs::path install = folder("Pellisar Launcher");
  // `write` puts a file below "install_info.json", which turns that name into a folder. This
  // blocks the record for root as well, which a file without write permission would not.
  write(install / ".installer_meta" / "install_info.json" / "in the way", "a folder where the record goes");
  RecordedEvents events;
  installer::install(events, base::to_text(install), payload_folder());
  const auto errors = events.errors();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_FALSE(errors[0].empty());
  // None of these may show up: the name of the file, a heading in the installer's own words, or
  // the name of an error kind.
  for (const auto* part : {"install_info", "Сведения", "IO error"})
    EXPECT_EQ(errors[0].find(part), std::string::npos) << errors[0];
}

TEST_F(Installer, ListedPathsCannotLeaveTheFolder) {
  const fs::path install = folder("install");
  // Each of the first five would lead out: "a/../../b" enters one folder and climbs two, "C:/x"
  // names a drive, and backslashes count as separators on Linux too. Bad entries are dropped one
  // by one, so the good one beside them is still returned. Uninstalling deletes by this list, so
  // an entry let through would cost a file elsewhere.
  write(install / ".installer_meta" / "installed_files.json",
        R"({"files": ["../outside.txt", "/etc/passwd", "a/../../b", "C:/x", "a\\..\\..\\c", "ok/файл.txt"]})");
  EXPECT_EQ(installer::listed_files(install), (std::vector<fs::path>{install / "ok" / base::to_path("файл.txt")}));
}

TEST_F(Installer, FolderPayloadInstallsWithShortcutsEntryAndList) {
  const fs::path install = folder("Pellisar Launcher");
  RecordedEvents events;
  installer::install(events, base::to_text(install), payload_folder());
  ASSERT_EQ(events.errors(), std::vector<std::string>{});
  // The copy starts the bar again from 0 with "Подготовка..." and fills it to 80.
  EXPECT_EQ(events.percents(), (std::vector<double>{1, 5, 0, 40, 80, 85, 90, 95, 100}));
  // 1 and 5 come before the copy, so its first event has index 2. The payload has two files and
  // the copy owns 80 percent, so each file adds 80 / 2 = 40.
  EXPECT_EQ(events.all()[2].payload["status"], "Подготовка...");
  EXPECT_EQ(read(install / base::to_path("ресурсы/значок.png")), "png");
  EXPECT_EQ(fs::status(install / installer::launcher_file()).permissions() & fs::perms::owner_exec,
            fs::perms::owner_exec);
  // The payload holds no uninstaller; the installer has to put it there itself.
  EXPECT_TRUE(fs::exists(install / installer::uninstaller_file()));
  EXPECT_NE(listed(install).find("ресурсы/значок.png"), std::string::npos);
  const auto shortcut = fs::path("Pellisar Launcher" + std::string(platform::shortcut_suffix()));
  EXPECT_TRUE(fs::exists(*platform::desktop_folder() / shortcut));
  EXPECT_TRUE(fs::exists(*platform::program_menu_folder() / "Pellisar Launcher" / shortcut));
  EXPECT_EQ(installer::read_install_location(), install);
  // The folder's name has a space, so the quotes must close around the program alone and leave the
  // flag outside. The flag is spelled exactly as `read_command_line` expects it.
  EXPECT_EQ(platform::read_uninstall_text(installer::uninstall_key, "UninstallString"),
            "\"" + base::to_text(install / installer::uninstaller_file()) + "\" --uninstall");
}

TEST_F(Installer, ArchivePayloadIsUnpackedAsideAndLeavesNothingBehind) {
  // The capital ".ZIP" takes the check for archives in any letter case through a whole install.
  const fs::path archive = folder("Сборка.ZIP");
  write_payload_zip(archive, {{installer::launcher_file(), "#!/bin/sh\n"}, {"мир/данные.txt", "данные"}});
  const fs::path install = folder("install");
  RecordedEvents events;
  installer::install(events, base::to_text(install), archive);
  ASSERT_EQ(events.errors(), std::vector<std::string>{});
  EXPECT_EQ(read(install / base::to_path("мир/данные.txt")), "данные");
  // Only the record stays in the meta folder: the unpacking folder is gone.
  std::vector<std::string> meta;
  for (const auto& entry : fs::directory_iterator(install / ".installer_meta"))
    meta.push_back(base::to_text(entry.path().filename()));
  // A folder's entries come in no fixed order, so they are sorted before the comparison.
  std::sort(meta.begin(), meta.end());
  EXPECT_EQ(meta, (std::vector<std::string>{"install_info.json", "installed_files.json"}));
}

TEST_F(Installer, FailedRunsStopWithOneErrorAndNeverReachTheEnd) {
  const fs::path damaged = folder("damaged.zip");
  // Stored, not deflated, so that the text below can be found in the archive's bytes.
  write_payload_zip(damaged, {{installer::launcher_file(), "LAUNCHER-BYTES"}}, base::zip::Method::store);
  {
    std::string bytes = read(damaged);
    // Both words have 8 letters, so sizes and offsets inside the archive stay true and the
    // checksum is what gives the change away.
    bytes.replace(bytes.find("LAUNCHER-BYTES"), 8, "TAMPERED");
    // The stream is a temporary: it closes at the end of this statement, so the archive is whole
    // before a case opens it.
    std::ofstream(damaged, std::ios::binary) << bytes;
  }
  const fs::path not_an_archive = folder("not-an-archive.zip");
  // Starts as a zip does but has no end record, so it can be opened as a file and not read as an
  // archive.
  write(not_an_archive, "PK\x03\x04 but nothing after it");
  // An archive that cannot be opened at all: a link to nothing, where links can be made.
  const fs::path dangling = folder("dangling.zip");
  // False where the system makes no links; the case that needs one is then left out below.
  const bool linked = link_file(folder("gone.zip"), dangling);
  const fs::path empty = folder("empty");
  fs::create_directories(empty);
  const fs::path no_launcher = folder("no-launcher");
  write(no_launcher / "readme.txt", "x");
  write(folder("blocker"), "a file where the install folder would go");
  // The installer's own records, planted in a payload of either kind.
  const fs::path planted = folder("planted");
  write(planted / installer::launcher_file(), "#!/bin/sh\n");
  // Spelled with capitals to show that the reserved name is recognised in any letter case. The
  // error quotes it as the payload has it.
  write(planted / ".Installer_Meta/installed_files.json", R"({"files": []})");
  const fs::path planted_zip = folder("planted.zip");
  write_payload_zip(planted_zip,
                    {{installer::launcher_file(), "#!/bin/sh\n"}, {".installer_meta/install_info.json", "{}"}});

  struct Case {
    std::string name;
    std::optional<fs::path> payload;
    fs::path install;
    // Just the start is compared, as system text or a path may follow it.
    std::string error_start;
  };
  // The runs stop at different stages. "relative target" has an empty payload too, and the error
  // about the target shows that it is checked first. "no launcher" gets as far as the shortcuts,
  // where there is nothing for them to start.
  std::vector<Case> cases = {
      {"no payload", std::nullopt, folder("a"), "Путь к payload не задан"},
      {"missing payload", folder("nowhere.zip"), folder("b"), "Payload не найден"},
      {"relative target", empty, "relative", "Путь установки должен быть абсолютным"},
      {"empty payload", empty, folder("c"), "В payload нет файлов"},
      {"bad CRC", damaged, folder("d"), "Запись "},
      {"not an archive", not_an_archive, folder("f"), "Невалидный архив: "},
      {"unwritable target", payload_folder(), folder("blocker/inside"), "Не удалось создать папку"},
      {"no launcher", no_launcher, folder("e"), "Ярлык: "},
      {"planted records", planted, folder("h"), "Payload содержит служебную папку установщика: .Installer_Meta/"},
      {"planted records in an archive", planted_zip, folder("i"),
       "Payload содержит служебную папку установщика: .installer_meta/install_info.json"},
  };
  if (linked) cases.push_back({"unopenable archive", dangling, folder("g"), "Не удалось открыть архив: "});
  for (const auto& c : cases) {
    RecordedEvents events;
    installer::install(events, base::to_text(c.install), c.payload);
    const auto errors = events.errors();
    ASSERT_EQ(errors.size(), 1u) << c.name;
    EXPECT_EQ(errors[0].rfind(c.error_start, 0), 0u) << c.name << ": " << errors[0];
    // The error is the last event, so nothing after it can make the page think the run went on.
    EXPECT_EQ(events.all().back().name, "install-error") << c.name;
    for (const double percent : events.percents()) EXPECT_LT(percent, 100) << c.name;
  }
  // A damaged archive places nothing: every entry is checked before the first file moves in.
  for (const auto* refused : {"d", "h", "i"})
    EXPECT_FALSE(fs::exists(folder(refused) / installer::launcher_file())) << refused;
  // No failed run has left an uninstall entry, not even the one that came as far as the shortcuts.
  // The fixture began without one, so an entry found here could come from these runs alone.
  EXPECT_FALSE(installer::read_install_location());
}

TEST_F(Installer, UninstallRemovesOnlyWhatWasInstalled) {
  const fs::path install = folder("Pellisar Launcher");
  RecordedEvents events;
  installer::install(events, base::to_text(install), payload_folder());
  // The reinstall brings one more file, and the list grows by it.
  write(folder("сборка") / "новое.txt", "new");
  installer::install(events, base::to_text(install), payload_folder());
  ASSERT_EQ(events.errors(), std::vector<std::string>{});
  // Lies in a folder the installer made, which therefore has to stay while the installed picture
  // beside it goes.
  write(install / base::to_path("ресурсы/мой скриншот.png"), "mine");
  // This folder was never part of an install, so nothing in the list points to it.
  write(install / "saves/world.dat", "mine");

  // A recorder of its own, so that the percents of both installs don't mix with those of the
  // removal.
  RecordedEvents removal;
  installer::uninstall(removal);
  EXPECT_EQ(removal.percents(), (std::vector<double>{0, 30, 60, 100}));
  EXPECT_EQ(removal.errors(), std::vector<std::string>{});
  EXPECT_EQ(read(install / base::to_path("ресурсы/мой скриншот.png")), "mine");
  EXPECT_EQ(read(install / "saves/world.dat"), "mine");
  for (const auto* gone : {"новое.txt", "ресурсы/значок.png", ".installer_meta"})
    EXPECT_FALSE(fs::exists(install / base::to_path(gone))) << gone;
  EXPECT_FALSE(fs::exists(install / installer::launcher_file()));
  EXPECT_FALSE(installer::read_install_location());
  // The program's folder in the menu goes as well, not just the shortcut inside it.
  EXPECT_FALSE(fs::exists(*platform::program_menu_folder() / "Pellisar Launcher"));
}

TEST_F(Installer, PayloadsOwnRecordIsNeverPlaced) {
  const fs::path install = folder("Pellisar Launcher");
  write(install / "saves/world.dat", "mine");
  const fs::path payload = payload_folder();
  // This list claims a file of the user's. Were it placed as the install's own list, the next
  // uninstall would delete "saves/world.dat" by it.
  write(payload / ".installer_meta/installed_files.json", R"({"files": ["saves/world.dat"]})");
  write(payload / ".installer_meta/install_info.json", "{}");
  RecordedEvents events;
  installer::install(events, base::to_text(install), payload);
  ASSERT_EQ(events.errors().size(), 1u);
  // `rfind(text, 0) == 0` means "starts with". Either of the two planted files may be met first,
  // so the message is compared up to the folder's name.
  EXPECT_EQ(events.errors()[0].rfind("Payload содержит служебную папку установщика: .installer_meta/", 0), 0u)
      << events.errors()[0];
  EXPECT_FALSE(fs::exists(install / ".installer_meta" / "installed_files.json"));

  // The refused install left no list to delete by, so this call must leave the user's file alone.
  // Its own events aren't checked.
  installer::uninstall(events);
  EXPECT_EQ(read(install / "saves/world.dat"), "mine");
  EXPECT_FALSE(fs::exists(install / installer::launcher_file()));
}

TEST_F(Installer, UninstallEmptiesAndRemovesAFolderOfOnlyInstalledFiles) {
  const fs::path install = folder("Pellisar Launcher");
  RecordedEvents events;
  installer::install(events, base::to_text(install), payload_folder());
  installer::uninstall(events);
  // With no foreign file inside, the record, the uninstaller and at last the folder itself are
  // gone.
  EXPECT_FALSE(fs::exists(install));
  // A folder payload is copied, not moved, so the source still has its launcher.
  EXPECT_TRUE(fs::exists(folder("сборка") / installer::launcher_file()));
}

TEST_F(Installer, LauncherThatStaysKeepsTheInstallForAnotherTry) {
  const fs::path install = folder("Pellisar Launcher");
  RecordedEvents events;
  installer::install(events, base::to_text(install), payload_folder());
  // A folder in the launcher's place cannot be removed as a file, as a running launcher cannot be.
  fs::remove(install / installer::launcher_file());
  // The file inside matters: an empty folder could be removed just as a file can, and the
  // uninstall would go through.
  write(install / installer::launcher_file() / "busy", "x");

  RecordedEvents removal;
  installer::uninstall(removal);
  ASSERT_EQ(removal.errors().size(), 1u);
  EXPECT_NE(removal.errors()[0].find(installer::launcher_file()), std::string::npos) << removal.errors()[0];
  // A removal that failed must not report 100, which stands for a finished one.
  EXPECT_LT(removal.percents().back(), 100);
  // The location stays on record, or the next try could not find the folder.
  EXPECT_EQ(installer::read_install_location(), install);
  // The entry still starts the uninstaller: it goes only once everything else went.
  EXPECT_TRUE(fs::exists(install / installer::uninstaller_file()));
  // The folder still has the record that names it, so it passes the check again on the next try.
  EXPECT_TRUE(installer::confirmed_install_folder(install, {}));
}

TEST_F(Installer, OnlyAFolderThatRecordsItselfIsUninstalled) {
  const fs::path install = folder("install");
  // A folder is confirmed when its record names that same folder. `other` carries a record that
  // points to `install`, as a copied folder would, and `damaged` one that is no JSON.
  ASSERT_TRUE(installer::write_install_info(install, base::to_text(install)));
  const fs::path other = folder("other");
  ASSERT_TRUE(installer::write_install_info(other, base::to_text(install)));
  const fs::path damaged = folder("damaged");
  write(damaged / ".installer_meta" / "install_info.json", "{not json");
  const fs::path downloads = folder("Загрузки");
  fs::create_directories(downloads);

  EXPECT_EQ(installer::confirmed_install_folder(install, {}), install);
  // Without a recorded location, the folder of the running program is the candidate, and it has to
  // pass the same check.
  EXPECT_EQ(installer::confirmed_install_folder(std::nullopt, install / installer::uninstaller_file()), install);
  EXPECT_FALSE(installer::confirmed_install_folder(other, {}));
  EXPECT_FALSE(installer::confirmed_install_folder(damaged, {}));
  // An uninstaller started from a downloads folder finds no record there, so that folder isn't
  // taken for an install.
  EXPECT_FALSE(installer::confirmed_install_folder(std::nullopt, downloads / installer::uninstaller_file()));
  EXPECT_FALSE(installer::confirmed_install_folder(fs::path("/"), {}));
}

TEST_F(Installer, PayloadSizeIsWhatWillBeUnpacked) {
  const fs::path archive = folder("p.zip");
  // A run of one letter deflates to a few bytes, so 5000 + 3000 = 8000 can't be confused with the
  // archive's size on disk.
  write_payload_zip(archive, {{"a", std::string(5000, 'a')}, {"b/c", std::string(3000, 'c')}});
  EXPECT_EQ(installer::payload_size(archive), 8000u);
  // A missing payload counts as 0 bytes and not as a failure.
  EXPECT_EQ(installer::payload_size(folder("nothing")), 0u);
  write(folder("tree/x"), "12345");
  write(folder("tree/y/z"), "123");
  // Files in subfolders count too: 5 + 3 = 8.
  EXPECT_EQ(installer::payload_size(folder("tree")), 8u);
}

}  // namespace
