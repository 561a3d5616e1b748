#include "platform/disk.hpp"

#include <windows.h>

#include <string>

namespace platform {

namespace {

// The root of the drive that holds `folder`: "D:\" for D:\games, D:games and D: alike. A folder
// named without a drive is measured on the system drive.
std::wstring drive_root(const std::filesystem::path& folder) {
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(folder, error);
  const std::wstring name = (error ? folder : absolute).root_name().wstring();
  if (name.size() == 2 && name[1] == L':') return name + L"\\";
  // A share keeps its own root, \\server\share\.
  if (name.size() > 2 && (name[0] == L'\\' || name[0] == L'/')) return name + L"\\";
  return L"C:\\";
}

}  // namespace

std::uint64_t free_bytes_for(const std::filesystem::path& folder) {
  ULARGE_INTEGER available{};
  if (!GetDiskFreeSpaceExW(drive_root(folder).c_str(), &available, nullptr, nullptr)) return 0;
  return available.QuadPart;
}

}  // namespace platform
