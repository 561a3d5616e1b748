// The launcher's shortcut as a shell link: its header, item list and strings as the format lays them
// out, read back both byte by byte and through the shell itself.
#include <windows.h>
// windows.h first: the shell headers need its types.

#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <cstdint>
#include <cstring>

#include <gtest/gtest.h>

#include "platform/digest.hpp"
#include "platform/shortcuts.hpp"
#include "support.hpp"

namespace {

namespace fs = std::filesystem;

// A folder of each test's own: under Wine the profile a test home names may be the one every test shares.
class ShellLink : public testing_support::TempHome {
 protected:
  void SetUp() override {
    TempHome::SetUp();
    place_ = home() / ("links-" + platform::random_uuid());
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(place_, ignored);
    TempHome::TearDown();
  }
  fs::path place_;
};

template <typename T>
T at(const std::string& bytes, std::size_t offset) {
  T value{};
  std::memcpy(&value, bytes.data() + offset, sizeof value);
  return value;
}

// A counted string of the link's string data, and the offset after it.
std::pair<std::wstring, std::size_t> counted(const std::string& bytes, std::size_t offset) {
  const auto count = at<std::uint16_t>(bytes, offset);
  std::wstring text(count, L'\0');
  std::memcpy(text.data(), bytes.data() + offset + 2, count * sizeof(wchar_t));
  return {text, offset + 2 + count * sizeof(wchar_t)};
}

TEST_F(ShellLink, RecordsTargetRelativePathFolderSizeAndNormalAttribute) {
  const fs::path folder = place_ / "Games" / "Pellisar Launcher";
  const fs::path target = folder / "pellisar-launcher.exe";
  write(target, std::string(12345, 'M'));
  const fs::path file = place_ / "Pellisar Launcher.lnk";
  ASSERT_TRUE(platform::write_shortcut(file, {target, "Pellisar Launcher"}));

  const std::string bytes = read(file);
  ASSERT_GE(bytes.size(), 0x4Cu);
  EXPECT_EQ(at<std::uint32_t>(bytes, 0), 0x4Cu);
  // An item list, a relative path, a working folder, Unicode strings; nothing else.
  EXPECT_EQ(at<std::uint32_t>(bytes, 0x14), 0x1u | 0x8u | 0x10u | 0x80u);
  EXPECT_EQ(at<std::uint32_t>(bytes, 0x18), static_cast<std::uint32_t>(FILE_ATTRIBUTE_NORMAL));
  for (std::size_t time = 0x1C; time < 0x34; time += 8) EXPECT_EQ(at<std::uint64_t>(bytes, time), 0u) << time;
  EXPECT_EQ(at<std::uint32_t>(bytes, 0x34), 12345u);
  const std::size_t strings = 0x4C + 2 + at<std::uint16_t>(bytes, 0x4C);
  const auto [relative, next] = counted(bytes, strings);
  EXPECT_EQ(relative, L"./pellisar-launcher.exe");
  EXPECT_EQ(counted(bytes, next).first, folder.wstring());

  // The shell resolves the target from the item list.
  ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
  IShellLinkW* link = nullptr;
  ASSERT_TRUE(SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                         reinterpret_cast<void**>(&link))));
  IPersistFile* persist = nullptr;
  ASSERT_TRUE(SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&persist))));
  EXPECT_TRUE(SUCCEEDED(persist->Load(file.c_str(), STGM_READ)));
  wchar_t path[MAX_PATH] = {};
  EXPECT_TRUE(SUCCEEDED(link->GetPath(path, MAX_PATH, nullptr, 0)));
  EXPECT_EQ(fs::path(path), target);
  wchar_t working[MAX_PATH] = {};
  EXPECT_TRUE(SUCCEEDED(link->GetWorkingDirectory(working, MAX_PATH)));
  EXPECT_EQ(fs::path(working), folder);
  persist->Release();
  link->Release();
  CoUninitialize();
}

TEST_F(ShellLink, MissingTargetWritesNoLink) {
  fs::create_directories(place_);
  const fs::path file = place_ / "Pellisar Launcher.lnk";
  EXPECT_FALSE(platform::write_shortcut(file, {place_ / "missing" / "pellisar-launcher.exe", "Pellisar Launcher"}));
  EXPECT_FALSE(fs::exists(file));
}

}  // namespace
