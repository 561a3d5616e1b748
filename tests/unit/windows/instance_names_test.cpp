// Windows finds a folder by its 8.3 short name and in any letter case too; an instance's id still
// reaches only the folder of exactly that name.
#include <windows.h>

#include <gtest/gtest.h>

#include "base/paths.hpp"
#include "core/instance/folders.hpp"
#include "core/instance/removal.hpp"
#include "core/instance/store.hpp"
#include "support.hpp"

namespace {

namespace fs = std::filesystem;

class InstanceNames : public testing_support::TempHome {};

TEST_F(InstanceNames, ShortNameAndOtherCaseAreNoInstance) {
  const auto id = core::create_instance_dir({.name = "VeryLongInstanceName", .game_version = "1.20.1"});
  ASSERT_TRUE(id) << id.error().display();
  const fs::path folder = *core::instance_folder(*id);
  const fs::path record = folder / "instance.json";
  const std::string before = read(record);
  std::wstring short_path(MAX_PATH, L'\0');
  short_path.resize(GetShortPathNameW(folder.c_str(), short_path.data(), MAX_PATH));
  const std::string short_name = base::to_text(fs::path(short_path).filename());
  std::vector<std::string> aliases = {"verylonginstancename", "VERYLONGINSTANCENAME"};
  // A volume may keep no short names; the letter cases are still there to try.
  if (!short_name.empty() && short_name != *id) aliases.push_back(short_name);
  for (const auto& alias : aliases) {
    EXPECT_EQ(core::instance_folder(alias), std::nullopt) << alias;
    EXPECT_FALSE(core::set_instance_name(alias, "Другое")) << alias;
    // As for an unknown id: nothing to delete.
    EXPECT_TRUE(core::delete_instance(alias)) << alias;
  }
  EXPECT_EQ(read(record), before);
  EXPECT_EQ(core::instance_folder(*id), folder);
}

}  // namespace
