/*
 * Reads a file in pieces up to the size it had when it was opened. Bytes appended later are not
 * delivered, so a reader gets no more than the size it was told.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>

#include "platform/files.hpp"
#include "platform/input_file.hpp"

namespace platform {

std::expected<InputFile, std::error_code> InputFile::open(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::unexpected(last_error());
  // Asking the descriptor rather than the path ties the size to the very file that was opened.
  struct stat status {};
  if (::fstat(fd, &status) != 0) {
    const auto error = last_error();
    ::close(fd);
    return std::unexpected(error);
  }
  return InputFile(fd, static_cast<std::uint64_t>(status.st_size));
}

void InputFile::close() {
  if (handle_ != closed) ::close(static_cast<int>(handle_));
  // The marker makes a second close do nothing.
  handle_ = closed;
}

std::expected<std::size_t, std::error_code> InputFile::read(std::span<char> buffer) {
  // With 100 bytes in the file, 90 read and a buffer of 64, this asks for 10. At the end it is 0.
  const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), size_ - read_));
  for (;;) {
    if (wanted == 0) return 0;
    const ssize_t count = ::read(static_cast<int>(handle_), buffer.data(), wanted);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return std::unexpected(last_error());
    read_ += static_cast<std::uint64_t>(count);
    return static_cast<std::size_t>(count);
  }
}

}  // namespace platform
