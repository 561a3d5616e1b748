/*
 * Wraps the POSIX calls for processes, whole-file reads and writes, renames and the thread's text
 * locale. Interrupted reads and writes are repeated, and other failures come back as values that
 * carry errno. write_and_flush brings bytes to the disk and move_replacing puts a file in
 * another's place, so the two in that order replace a file without a moment in which it is half
 * written.
 */
#include "platform/files.hpp"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace platform {

std::string describe_error(const std::error_code& error) { return error.message(); }

std::error_code last_error() { return {errno, std::generic_category()}; }

unsigned long process_id() { return static_cast<unsigned long>(::getpid()); }

// A process of another user answers EPERM: it is running all the same.
bool process_running(unsigned long id) {
  const auto pid = static_cast<pid_t>(id);
  // kill takes zero and negative numbers for process groups, so these are refused. The cast back
  // catches ids too large for pid_t: 4294967297 would otherwise be looked up as process 1.
  if (pid <= 0 || static_cast<unsigned long>(pid) != id) return false;
  return ::kill(pid, 0) == 0 || errno == EPERM;
}

// By default this signal ends the program; ignored, it lets the write fail with EFBIG, which the
// caller gets as an ordinary error.
void refuse_writes_past_size_limit() { ::signal(SIGXFSZ, SIG_IGN); }

void use_binary_standard_streams() {}

std::expected<std::string, std::error_code> read_whole_file(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::unexpected(last_error());
  std::string bytes;
  char block[64 * 1024];
  for (;;) {
    const ssize_t n = ::read(fd, block, sizeof(block));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // Taken before close, which may change errno.
      const auto error = last_error();
      ::close(fd);
      return std::unexpected(error);
    }
    if (n == 0) break;
    bytes.append(block, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return bytes;
}

std::error_code move_replacing(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) return last_error();
  return {};
}

// rename cannot move between file systems; this tells that failure of move_replacing from the
// others.
bool crosses_file_systems(const std::error_code& error) { return error == std::errc::cross_device_link; }

base::Result<void> write_and_flush(const std::filesystem::path& path, std::string_view bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  const auto failure = [&] {
    // The text is built first because close may overwrite errno.
    const std::string message = std::strerror(errno) + std::string(" (") + path.string() + ")";
    if (fd >= 0) ::close(fd);
    return base::fail(base::Error::io(message));
  };
  if (fd < 0) return failure();
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      return failure();
    }
    // A write may take only a part: of 10 bytes with 4 taken, the next round offers the 6 from
    // offset 4.
    written += static_cast<std::size_t>(n);
  }
  if (::fsync(fd) != 0) return failure();
  // Linux gives the descriptor up even when close fails, so `failure`, which would close it again,
  // is not used here.
  if (::close(fd) != 0) return base::fail(base::Error::io(std::strerror(errno)));
  return {};
}

}  // namespace platform

#include <locale.h>
#include <clocale>

namespace platform {

namespace {
locale_t utf8_locale() {
  // Made once and kept for the program's life. It stays null when the system has neither locale,
  // and then Utf8TextScope changes nothing.
  static const locale_t locale = [] {
    locale_t made = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
    return made ? made : ::newlocale(LC_CTYPE_MASK, "en_US.UTF-8", static_cast<locale_t>(0));
  }();
  return locale;
}
}  // namespace

Utf8TextScope::Utf8TextScope() {
  // uselocale affects the calling thread alone, so the scope must end on the thread where it
  // began.
  if (const locale_t locale = utf8_locale()) previous_ = ::uselocale(locale);
}

Utf8TextScope::~Utf8TextScope() {
  if (previous_) ::uselocale(static_cast<locale_t>(previous_));
}

}  // namespace platform
