/*
 * Writes a new file piece by piece and reports failures with its path. finish is the last step of
 * a successful write: it flushes to the disk and reports what close says, while close alone does
 * neither.
 */
#include <fcntl.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/files.hpp"

namespace platform {

namespace {

base::Error failure(const std::filesystem::path& path) {
  return base::Error::io(std::strerror(errno) + std::string(" (") + path.string() + ")");
}

}  // namespace

base::Result<OutputFile> OutputFile::create_new(const std::filesystem::path& path) {
  // O_EXCL makes the open fail when the name already exists, so no existing file is overwritten.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return base::fail(failure(path));
  return OutputFile(fd, path);
}

void OutputFile::close() {
  if (handle_ != closed) ::close(static_cast<int>(handle_));
  handle_ = closed;
}

base::Result<void> OutputFile::write(std::string_view bytes) {
  const int fd = static_cast<int>(handle_);
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return base::fail(failure(path_));
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return {};
}

base::Result<void> OutputFile::finish() {
  // The handle is given up first, so whatever the outcome, a later close finds nothing to close
  // twice.
  const int fd = static_cast<int>(std::exchange(handle_, closed));
  if (::fsync(fd) != 0) {
    // Built before close, which may change errno.
    auto error = failure(path_);
    ::close(fd);
    return base::fail(std::move(error));
  }
  if (::close(fd) != 0) return base::fail(failure(path_));
  return {};
}

}  // namespace platform
