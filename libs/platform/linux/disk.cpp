#include "platform/disk.hpp"

#include <sys/statvfs.h>

namespace platform {

std::uint64_t free_bytes_for(const std::filesystem::path& folder) {
  std::error_code error;
  // A folder that is still to be made lands on the volume of its nearest existing ancestor.
  std::filesystem::path probe = std::filesystem::absolute(folder, error);
  if (error) return 0;
  while (!std::filesystem::exists(probe, error) && probe.has_relative_path()) probe = probe.parent_path();
  struct statvfs info {};
  if (::statvfs(probe.c_str(), &info) != 0) return 0;
  return static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize;
}

}  // namespace platform
