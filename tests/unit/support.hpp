#pragma once
// A private home for each test: the user's folders point into a fresh temporary folder.
// Linux takes them from the environment. Windows known folders ignore it, so the Wine prefix of the tests
// places the users' profiles where PELLISAR_TEST_PROFILES says (tools/dev/windows.sh explains why), and the
// known folders follow the profile.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "base/files.hpp"
#include "base/paths.hpp"
#include "platform/digest.hpp"
#include "platform/folders.hpp"
#include "platform/system.hpp"

namespace testing_support {

namespace fs = std::filesystem;

// Values are UTF-8, so that a home with a Cyrillic name reaches the Windows build intact.
inline void set_environment(const char* name, const std::string& value) {
#ifdef _WIN32
  _wputenv_s(base::to_path(name).c_str(), base::to_path(value).c_str());
#else
  setenv(name, value.c_str(), 1);
#endif
}

inline void set_environment(const char* name, const fs::path& value) { set_environment(name, base::to_text(value)); }

class TempHome : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* base_folder = std::getenv("PELLISAR_TEST_TMP");
    // Cyrillic user names are the normal case for our users, so every test home has one.
    root_ = fs::absolute(base_folder ? fs::path(base_folder) : fs::temp_directory_path()) /
            base::to_path("дом-" + platform::random_uuid());
    fs::create_directories(root_);
    set_environment("HOME", root_);
    set_environment("XDG_DATA_HOME", root_ / "data");
    set_environment("XDG_CONFIG_HOME", root_ / "config");
    set_environment("XDG_STATE_HOME", root_ / "state");
    set_environment("PELLISAR_TEST_PROFILES", root_ / "profiles");
    // A Windows user's profile always holds these; the system tells only folders that are there.
    if (const char* user = std::getenv("USERNAME"); user && platform::system_name() == "windows")
      for (const auto* folder : {"AppData/Local", "AppData/Roaming", "Desktop"})
        fs::create_directories(root_ / "profiles" / base::to_path(user) / folder);
    home_ = platform::home_folder().value_or(root_);
    fs::create_directories(home_);
  }

  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }

  const fs::path& home() const { return home_; }

  static void write(const fs::path& path, std::string_view text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
  }

  // Links need a privilege on Windows that a test may lack; the tests of links then check what they can.
  static bool link_folder(const fs::path& target, const fs::path& link) {
    std::error_code error;
    fs::create_directory_symlink(target, link, error);
    return !error;
  }
  static bool link_file(const fs::path& target, const fs::path& link) {
    std::error_code error;
    fs::create_symlink(target, link, error);
    return !error;
  }

  static std::string read(const fs::path& path) { return base::read_file(path).value_or("<missing>"); }

 private:
  fs::path root_;
  fs::path home_;
};

}  // namespace testing_support
