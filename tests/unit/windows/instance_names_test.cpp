// Windows finds a folder by its 8.3 short name and in any letter case too; an instance's id still
// reaches only the folder of exactly that name.
#include <windows.h>

#include <gtest/gtest.h>

#include "base/paths.hpp"
#include "core/instance/folders.hpp"
#include "core/instance/removal.hpp"
#include "core/instance/store.hpp"
#include "core/mods/content.hpp"
#include "support.hpp"

namespace {

namespace fs = std::filesystem;

class InstanceNames : public testing_support::TempHome {
 protected:
  // The 8.3 name Windows gives the entry, or nothing when the volume keeps none.
  static std::string short_name(const fs::path& path) {
    std::wstring out(MAX_PATH, L'\0');
    out.resize(GetShortPathNameW(path.c_str(), out.data(), MAX_PATH));
    const std::string name = base::to_text(fs::path(out).filename());
    return name == base::to_text(path.filename()) ? std::string() : name;
  }
};

TEST_F(InstanceNames, ShortNameAndOtherCaseAreNoInstance) {
  const auto id = core::create_instance_dir({.name = "VeryLongInstanceName", .game_version = "1.20.1"});
  ASSERT_TRUE(id) << id.error().display();
  const fs::path folder = *core::instance_folder(*id);
  const fs::path record = folder / "instance.json";
  const std::string before = read(record);
  std::vector<std::string> aliases = {"verylonginstancename", "VERYLONGINSTANCENAME"};
  // A volume may keep no short names; the letter cases are still there to try.
  if (const auto alias = short_name(folder); !alias.empty()) aliases.push_back(alias);
  for (const auto& alias : aliases) {
    EXPECT_EQ(core::instance_folder(alias), std::nullopt) << alias;
    EXPECT_FALSE(core::set_instance_name(alias, "Другое")) << alias;
    // As for an unknown id: nothing to delete.
    EXPECT_TRUE(core::delete_instance(alias)) << alias;
  }
  EXPECT_EQ(read(record), before);
  EXPECT_EQ(core::instance_folder(*id), folder);
}

// The same for a file of a content folder: switching it off by its short name would rename it to that.
TEST_F(InstanceNames, ContentFileIsReachedByItsOwnNameAlone) {
  const auto id = core::create_instance_dir({.name = "Моды", .game_version = "1.20.1"});
  ASSERT_TRUE(id) << id.error().display();
  const fs::path mod = *core::instance_folder(*id) / "mods" / "SodiumExtraRenderer-0.5.jar";
  write(mod, "jar");
  std::vector<std::string> aliases = {"sodiumextrarenderer-0.5.jar"};
  if (const auto alias = short_name(mod); !alias.empty()) aliases.push_back(alias);
  for (const auto& alias : aliases) {
    EXPECT_TRUE(core::mods::toggle_content_file(*id, "mods", alias, core::mods::Toggle::disable)) << alias;
    EXPECT_TRUE(core::mods::delete_content_file(*id, "mods", alias)) << alias;
    EXPECT_EQ(read(mod), "jar") << alias;
  }
  EXPECT_TRUE(core::mods::toggle_content_file(*id, "mods", "SodiumExtraRenderer-0.5.jar", core::mods::Toggle::disable));
  EXPECT_EQ(read(mod.parent_path() / "SodiumExtraRenderer-0.5.jar.disabled"), "jar");
}

}  // namespace
