#include <windows.h>

#include "platform/files.hpp"

namespace platform {

bool is_link(const std::filesystem::path& path) {
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) return false;
  // A cloud placeholder is a reparse point too, yet holds its own files; only links and junctions lead away.
  WIN32_FIND_DATAW found{};
  const HANDLE search = ::FindFirstFileW(path.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return true;
  ::FindClose(search);
  return IsReparseTagNameSurrogate(found.dwReserved0);
}

}  // namespace platform
