/*
 * Checks that an instance's backup is a zip of its files under its id, and that a backup that
 * fails leaves the earlier one as it was. The tests build an instance below the data root, call
 * `core::write_instance_backup`, and read the archive back as a map of names to bytes. Those about
 * failures first put a file at the target and compare its bytes afterwards.
 */
#include "base/paths.hpp"
#include "base/zip.hpp"
#include "config/data_root.hpp"
#include "core/instance/backup.hpp"
#include "platform/files.hpp"
#include "support.hpp"

#ifndef _WIN32
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace {

namespace fs = std::filesystem;

// Root reads every folder whatever its permissions say. While this lives, the calling thread lacks the two
// capabilities that allow that, and meets permissions as any user does; other threads keep theirs.
class FileOverridesDropped {
 public:
#ifdef _WIN32
  FileOverridesDropped() = default;
#else
  FileOverridesDropped() {
    // If the state can't be read, `dropped_` stays false and the destructor restores nothing.
    if (::syscall(SYS_capget, &header_, kept_) != 0) return;
    // This version of the interface takes two 32-bit words per set, and both capabilities lie in
    // the first. Just the effective set is lowered: they stay permitted, which is what lets the
    // destructor raise them again.
    __user_cap_data_struct lowered[2] = {kept_[0], kept_[1]};
    lowered[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
    dropped_ = ::syscall(SYS_capset, &header_, lowered) == 0;
  }
  ~FileOverridesDropped() {
    if (dropped_) ::syscall(SYS_capset, &header_, kept_);
  }

 private:
  // A pid of 0 means the calling thread, so the object has to be destroyed on the thread that made
  // it.
  __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct kept_[2]{};
  bool dropped_ = false;
#endif

 public:
  // A copy's destructor would give the capabilities back while the first object still counts on
  // their absence.
  FileOverridesDropped(const FileOverridesDropped&) = delete;
  FileOverridesDropped& operator=(const FileOverridesDropped&) = delete;
};

class Backup : public testing_support::TempHome {
 protected:
  fs::path instance(std::string_view id) const { return config::data_root_dir() / "instances" / base::to_path(id); }

  // Reads an archive into a map, so the order of its entries doesn't matter to a comparison.
  static std::map<std::string, std::string> entries(const fs::path& archive) {
    std::map<std::string, std::string> out;
    auto reader = base::zip::Reader::open(archive);
    EXPECT_TRUE(reader);
    if (!reader) return out;
    while (auto entry = reader->next()) {
      // Reading stops at the first result without an entry, so a broken archive gives a shorter
      // map and fails the comparison.
      if (!*entry) break;
      out[(*entry)->name] = reader->read(1 << 20).value_or("<unreadable>");
    }
    return out;
  }
};

TEST_F(Backup, HoldsEveryFileUnderTheIdWithForwardSlashes) {
  const fs::path folder = instance("Сборка_2");
  write(folder / "b" / "a.txt", "a");
  write(folder / "saves" / base::to_path("Мир") / "level.dat", "мир");
  // Folders without files get no entry, so neither of these two is expected below.
  fs::create_directories(folder / "empty" / "deeper");
  write(home() / "outside" / "secret", "s");
  write(home() / "shared.txt", "shared");
  // The linked folder isn't followed: "secret" lies outside the instance and must not be in the
  // archive.
  link_folder(home() / "outside", folder / "linked-folder");
  const bool file_linked = link_file(home() / "shared.txt", folder / "linked-file");

  const fs::path target = home() / base::to_path("копия.zip");
  write(target, "an earlier backup");
  ASSERT_TRUE(core::write_instance_backup("Сборка_2", target));
  std::map<std::string, std::string> expected = {{"Сборка_2/b/a.txt", "a"}, {"Сборка_2/saves/Мир/level.dat", "мир"}};
  // A link to a file is stored as a copy of what it points to.
  if (file_linked) expected["Сборка_2/linked-file"] = "shared";
  EXPECT_EQ(entries(target), expected);
}

TEST_F(Backup, AnArchiveInsideTheInstanceLeavesItselfOut) {
  const fs::path folder = instance("inside");
  write(folder / "options.txt", "o");
  // The target lies in the folder being packed. Neither its old bytes nor the archive being
  // written may become an entry.
  write(folder / "inside-backup.zip", "the previous backup");
  ASSERT_TRUE(core::write_instance_backup("inside", folder / "inside-backup.zip"));
  EXPECT_EQ(entries(folder / "inside-backup.zip"), (std::map<std::string, std::string>{{"inside/options.txt", "o"}}));
  // A ".part" file left here would be packed by the next backup as if it belonged to the instance.
  for (const auto& entry : fs::directory_iterator(folder))
    EXPECT_FALSE(entry.path().extension() == ".part") << entry.path();
}

TEST_F(Backup, EmptyInstanceGivesAnEmptyArchiveAndAMissingOneNone) {
  fs::create_directories(instance("empty") / "only" / "folders");
  ASSERT_TRUE(core::write_instance_backup("empty", home() / "e.zip"));
  // Nothing but the end record, which is the whole of an archive without entries.
  EXPECT_EQ(read(home() / "e.zip"), std::string("PK\x05\x06") + std::string(18, '\0'));

  write(home() / "kept.zip", "earlier");
  // ".." would name the data root itself and "a/b" a folder further down, so both are answered as
  // an instance that doesn't exist.
  for (const char* id : {"missing", "..", "a/b"}) {
    const auto result = core::write_instance_backup(id, home() / "kept.zip");
    ASSERT_FALSE(result) << id;
    EXPECT_EQ(result.error().display(), "Сборка не найдена");
  }
  EXPECT_EQ(read(home() / "kept.zip"), "earlier");
}

TEST_F(Backup, AFileThatCannotBeReadFailsWithTheSystemsTextAndKeepsTheEarlierBackup) {
  const fs::path folder = instance("locked");
  write(folder / "open.txt", "o");
  // A kernel setting that may only be written: no user, root included, may open it for reading.
  const fs::path write_only = "/proc/sys/vm/drop_caches";
  fs::create_directories(folder / "config");
  if (!fs::exists(write_only) || !link_file(write_only, folder / "config" / "settings.txt"))
    GTEST_SKIP() << "no file here that nobody may read";
  write(home() / "b.zip", "earlier");
  const auto result = core::write_instance_backup("locked", home() / "b.zip");
  ASSERT_FALSE(result);
  // The message is the system's text alone, without the path that failed.
  EXPECT_EQ(result.error().display(), platform::describe_error(std::make_error_code(std::errc::permission_denied)));
  EXPECT_EQ(read(home() / "b.zip"), "earlier");
}

TEST_F(Backup, AFolderThatCannotBeReadFailsAndKeepsTheEarlierBackup) {
  const fs::path folder = instance("locked");
  write(folder / "open.txt", "o");
  write(folder / "private" / "inner.txt", "i");
  fs::permissions(folder / "private", fs::perms::none);
  // Needed just for its lifetime: the capabilities come back when the test ends, also by way of
  // the skip below.
  [[maybe_unused]] const FileOverridesDropped as_any_user;
  std::error_code readable;
  // Tries the folder directly, as some systems and users can read it in spite of its permissions,
  // and the test would then prove nothing.
  fs::directory_iterator probe(folder / "private", readable);
  if (!readable) {
    fs::permissions(folder / "private", fs::perms::owner_all);
    GTEST_SKIP() << "this user reads every folder";
  }
  write(home() / "b.zip", "earlier");
  const auto result = core::write_instance_backup("locked", home() / "b.zip");
  // Given back before the checks, so the temporary home can be cleared whatever they find.
  fs::permissions(folder / "private", fs::perms::owner_all);
  EXPECT_FALSE(result);
  EXPECT_EQ(read(home() / "b.zip"), "earlier");
}

}  // namespace
