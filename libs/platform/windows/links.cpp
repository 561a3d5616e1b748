#include <windows.h>

#include <filesystem>

#include "platform/files.hpp"

namespace platform {

// The standard library does not tell junctions from folders here, so the entry's own attributes
// and reparse tag decide.
bool is_link(const std::filesystem::path& path) {
  WIN32_FIND_DATAW data{};
  const HANDLE search = FindFirstFileW(path.c_str(), &data);
  if (search == INVALID_HANDLE_VALUE) return false;
  FindClose(search);
  return (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 && IsReparseTagNameSurrogate(data.dwReserved0);
}

bool is_alias(const std::filesystem::path& path) {
  WIN32_FIND_DATAW data{};
  const HANDLE search = FindFirstFileW(path.c_str(), &data);
  if (search == INVALID_HANDLE_VALUE) return false;
  FindClose(search);
  return path.filename().native() != data.cFileName;
}

}  // namespace platform
