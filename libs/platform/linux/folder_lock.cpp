#include "platform/folder_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>
#include <utility>

namespace platform {

namespace {

base::Error failure(const std::filesystem::path& path) {
  return base::Error::io(std::strerror(errno) + std::string(" (") + path.string() + ")");
}

// Whether the name still leads to the folder that was locked: one deleted meanwhile stays locked to no
// purpose, and its holder finds it gone; one made anew under the name is locked afresh.
bool is_replaced(int fd, const std::filesystem::path& folder) {
  struct stat locked {};
  struct stat named {};
  if (::fstat(fd, &locked) != 0 || ::stat(folder.c_str(), &named) != 0) return false;
  return locked.st_dev != named.st_dev || locked.st_ino != named.st_ino;
}

}  // namespace

base::Result<std::optional<FolderLock>> FolderLock::take_if(const std::filesystem::path& folder, LockSharing sharing,
                                                            bool waiting) {
  // flock belongs to the open folder, not to the process: a second open in this program waits like another's.
  const int operation = (sharing == LockSharing::exclusive ? LOCK_EX : LOCK_SH) | (waiting ? 0 : LOCK_NB);
  for (;;) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return base::fail(failure(folder));
    int locked = 0;
    while ((locked = ::flock(fd, operation)) != 0 && errno == EINTR) {
    }
    if (locked != 0) {
      const bool held_elsewhere = errno == EWOULDBLOCK;
      auto error = failure(folder);
      ::close(fd);
      if (held_elsewhere) return std::optional<FolderLock>();
      return base::fail(std::move(error));
    }
    if (!is_replaced(fd, folder)) return std::optional<FolderLock>(FolderLock(fd));
    ::close(fd);
  }
}

FolderLock::FolderLock(FolderLock&& other) noexcept : handle_(std::exchange(other.handle_, released)) {}

FolderLock::~FolderLock() {
  if (handle_ != released) ::close(static_cast<int>(handle_));
}

}  // namespace platform
