#pragma once
// A private home for each test: the user's folders point into a fresh temporary folder.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "base/files.hpp"
#include "platform/digest.hpp"

namespace testing_support {

namespace fs = std::filesystem;

inline void set_environment(const char* name, const std::string& value) {
#ifdef _WIN32
  _putenv_s(name, value.c_str());
#else
  setenv(name, value.c_str(), 1);
#endif
}

class TempHome : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* base_folder = std::getenv("PELLISAR_TEST_TMP");
    root_ =
        fs::path(base_folder ? base_folder : fs::temp_directory_path().string()) / ("home-" + platform::random_uuid());
    fs::create_directories(root_);
    set_environment("HOME", root_.string());
    set_environment("XDG_DATA_HOME", (root_ / "data").string());
    set_environment("XDG_CONFIG_HOME", (root_ / "config").string());
    set_environment("XDG_STATE_HOME", (root_ / "state").string());
    set_environment("USERPROFILE", root_.string());
    set_environment("LOCALAPPDATA", (root_ / "data").string());
    set_environment("APPDATA", (root_ / "config").string());
  }

  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }

  const fs::path& home() const { return root_; }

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
};

}  // namespace testing_support
