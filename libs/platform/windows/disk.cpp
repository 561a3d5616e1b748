#include "platform/disk.hpp"

#include <windows.h>

#include <optional>
#include <string>

namespace platform {

namespace {

// The root of the drive that holds `folder`: "D:\" for D:\games, D:games and D: alike. A folder
// named without a drive is measured on the system drive; a network share has no drive, and nothing.
std::optional<std::wstring> drive_root(const std::filesystem::path& folder) {
  const std::wstring text = folder.wstring();
  const auto separator = [](wchar_t c) { return c == L'\\' || c == L'/'; };
  if (text.size() >= 2 && separator(text[0]) && separator(text[1])) return std::nullopt;
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(folder, error);
  const std::wstring name = (error ? folder : absolute).root_name().wstring();
  if (name.size() == 2 && name[1] == L':') return name + L"\\";
  return L"C:\\";
}

}  // namespace

std::uint64_t free_bytes_for(const std::filesystem::path& folder) {
  const auto root = drive_root(folder);
  ULARGE_INTEGER available{};
  if (!root || !GetDiskFreeSpaceExW(root->c_str(), &available, nullptr, nullptr)) return 0;
  return available.QuadPart;
}

}  // namespace platform
