/*
 * Checks how deleting an instance and repairing its core treat the disk. The tests build real
 * folders under a temporary home, call the core functions by id and then look at what is left.
 * Deletion is tried on an instance with links and read-only files, and on ids that name no
 * instance. Repair is tried against a set of version folders whose names differ by little, so that
 * a match that is too wide or too narrow shows in the names that remain.
 */
#include <future>

#include "base/paths.hpp"
#include "config/data_root.hpp"
#include "core/instance/removal.hpp"
#include "core/instance/store.hpp"
#include "support.hpp"

namespace {

namespace fs = std::filesystem;

class Removal : public testing_support::TempHome {
 protected:
  fs::path instances() const { return config::data_root_dir() / "instances"; }
  fs::path versions() const { return config::data_root_dir() / "versions"; }
};

TEST_F(Removal, DeletingStopsTheGameAndNeverFollowsALinkOut) {
  const auto id = core::create_instance_dir({.name = "Удалить", .game_version = "1.20.1", .loader = "vanilla"});
  ASSERT_TRUE(id);
  const fs::path folder = instances() / base::to_path(*id);
  write(home() / "outside" / "world.dat", "precious");
  write(home() / "outside.txt", "precious");
  fs::create_directories(folder / "saves");
  // The second link is not tried when the first fails, so `linked` is true just when both exist.
  const bool linked = link_folder(home() / "outside", folder / "saves" / "linked-world") &&
                      link_file(home() / "outside.txt", folder / "linked-file");
  write(folder / "saves" / base::to_path("Мир") / "level.dat", "x");
  // Read-only inside and out: what goes is made writable first, what a link leads to is left as it is.
  const auto read_only = [](const fs::path& path) {
    fs::permissions(path, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
  };
  const auto writable = [](const fs::path& path) {
    return (fs::status(path).permissions() & fs::perms::owner_write) != fs::perms::none;
  };
  // Two paths lie inside the instance and two outside it. On POSIX systems a folder without write
  // permission refuses the removal of its entries, so making only the file writable would not be
  // enough.
  for (const auto& path :
       {folder / "saves" / base::to_path("Мир") / "level.dat", folder / "saves" / base::to_path("Мир"),
        home() / "outside" / "world.dat", home() / "outside.txt"})
    read_only(path);

  std::vector<std::string> stopped;
  const auto hook = core::on_before_instance_delete([&](std::string_view stopping) {
    // The game is stopped while its folder is still there.
    if (fs::exists(instances() / base::to_path(stopping))) stopped.emplace_back(stopping);
  });
  ASSERT_TRUE(core::delete_instance(*id));
  // One comparison covers three rules: the hook ran once, it was given this id, and the folder
  // still existed at that moment, since otherwise nothing is appended.
  EXPECT_EQ(stopped, std::vector<std::string>{*id});
  EXPECT_FALSE(fs::exists(folder));
  EXPECT_EQ(read(home() / "outside" / "world.dat"), "precious");
  EXPECT_EQ(read(home() / "outside.txt"), "precious");
  // Changing permissions through a symbolic link changes its target by default, so a deletion that
  // did so would leave these files writable even with their content intact.
  EXPECT_FALSE(writable(home() / "outside" / "world.dat"));
  EXPECT_FALSE(writable(home() / "outside.txt"));
  // The home is removed after the test; what it holds is its own to remove again.
  fs::permissions(home() / "outside" / "world.dat", fs::perms::owner_write, fs::perm_options::add);
  fs::permissions(home() / "outside.txt", fs::perms::owner_write, fs::perm_options::add);
  // Without links (Wine makes none) only the read-only half was checked, which the run should say.
  if (!linked) GTEST_SKIP() << "no links could be made here: only the read-only files were checked";
}

TEST_F(Removal, DeletingWhatIsNoInstanceTouchesNothing) {
  write(config::data_root_dir() / "settings.json", "{}");
  write(home() / "keep" / "file", "kept");
  // An id that names no instance counts as deleted, so each call must succeed while the files
  // stay.
  const std::vector<std::string> ids = {"..", "a/../..", base::to_text(home() / "keep"), "missing", "", "C:keep"};
  std::vector<std::future<base::Result<void>>> deletions;
  // The deletions may overlap. Each task copies its id, and the futures keep the order of `ids`,
  // so a failure below is printed with the right one.
  for (const auto& id : ids)
    deletions.push_back(std::async(std::launch::async, [id] { return core::delete_instance(id); }));
  for (std::size_t i = 0; i < ids.size(); ++i) EXPECT_TRUE(deletions[i].get()) << ids[i];
  EXPECT_EQ(read(home() / "keep" / "file"), "kept");
  EXPECT_EQ(read(config::data_root_dir() / "settings.json"), "{}");
}

TEST_F(Removal, RepairRemovesTheGameVersionAndItsLoaderVersionsOnly) {
  for (const char* name : {"1.20.1", "1.20.10", "fabric-loader-0.15.7-1.20.1", "fabric-0.15.7-1.20.1",
                           "quilt-0.20-1.20.1", "fabric-0.15.7-1.21", "neoforge-20.4-1.20.1"})
    fs::create_directories(versions() / name);
  const auto remaining = [&] {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(versions())) names.insert(base::to_text(entry.path().filename()));
    return names;
  };
  const auto fabric = core::create_instance_dir({.name = "f", .game_version = "1.20.1", .loader = "fabric"});
  ASSERT_TRUE(fabric);
  // Three of the seven folders go: "1.20.1" and the two fabric ones ending in "-1.20.1". "1.20.10"
  // merely begins alike, and the quilt and neoforge folders belong to other loaders.
  EXPECT_EQ(core::repair_core(*fabric).value_or(""), "Ядро очищено! Нажмите ИГРАТЬ для чистой установки.");
  EXPECT_EQ(remaining(),
            (std::set<std::string>{"1.20.10", "fabric-0.15.7-1.21", "neoforge-20.4-1.20.1", "quilt-0.20-1.20.1"}));

  const auto vanilla = core::create_instance_dir({.name = "v", .game_version = "1.20.10", .loader = "vanilla"});
  ASSERT_TRUE(core::repair_core(*vanilla));
  EXPECT_EQ(remaining(), (std::set<std::string>{"fabric-0.15.7-1.21", "neoforge-20.4-1.20.1", "quilt-0.20-1.20.1"}));

  // A field left empty removes nothing.
  for (const auto& [game, loader] : std::vector<std::pair<std::string, std::string>>{
           {"", ""}, {"", "quilt"}, {"neoforge-20.4-1.20.1", ""}, {"quilt-0.20-1.20.1", ""}}) {
    // The last two pairs use the exact name of an existing folder as the game version, yet the
    // empty loader alone is enough to keep that folder.
    const auto blank = core::create_instance_dir({.name = "b", .game_version = game, .loader = loader});
    ASSERT_TRUE(core::repair_core(*blank));
    EXPECT_EQ(remaining().size(), 3u) << game << " " << loader;
  }

  write(instances() / "broken" / "instance.json", "[]");
  EXPECT_EQ(core::repair_core("broken").error().display(), "Custom: Ошибка чтения сборки");
  EXPECT_EQ(core::repair_core("nobody").error().display(), "Custom: Ошибка чтения сборки");
}

}  // namespace
