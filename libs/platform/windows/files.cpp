#include "platform/files.hpp"

#include <fcntl.h>
#include <io.h>
#include <windows.h>
#include <cerrno>
#include <cstdio>

#include "wide.hpp"

namespace platform {

using windows::to_utf8;

// Win32 codes carry the system category; errno values from the C runtime keep their generic one.
std::string describe_error(const std::error_code& error) {
  if (error.category() == std::system_category()) return windows::error_text(static_cast<unsigned long>(error.value()));
  return error.message();
}

std::error_code last_error() {
  if (const DWORD code = ::GetLastError(); code != ERROR_SUCCESS) return windows::win32_error(code);
  return {errno, std::generic_category()};
}

unsigned long process_id() { return ::GetCurrentProcessId(); }

void use_binary_standard_streams() {
  for (FILE* stream : {stdin, stdout, stderr}) ::_setmode(::_fileno(stream), _O_BINARY);
}

base::Result<void> write_and_flush(const std::filesystem::path& path, std::string_view bytes) {
  const auto failure = [&](HANDLE file) {
    const DWORD code = ::GetLastError();
    if (file != INVALID_HANDLE_VALUE) ::CloseHandle(file);
    return base::fail(base::Error::io(windows::error_text(code) + " (" + to_utf8(path.native()) + ")"));
  };
  HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return failure(file);
  std::size_t written = 0;
  while (written < bytes.size()) {
    constexpr std::size_t most_at_once = 1u << 30;
    const DWORD chunk = static_cast<DWORD>(std::min(bytes.size() - written, most_at_once));
    DWORD done = 0;
    if (!::WriteFile(file, bytes.data() + written, chunk, &done, nullptr)) return failure(file);
    written += done;
  }
  if (!::FlushFileBuffers(file)) return failure(file);
  if (!::CloseHandle(file)) return failure(INVALID_HANDLE_VALUE);
  return {};
}

// On Windows the archive code hands names to libarchive, and takes them back, in their wide form, which it
// converts without the C runtime's locale. That holds while the locale stays "C", as this program never
// changes it, so there is nothing to switch here.
Utf8TextScope::Utf8TextScope() = default;
Utf8TextScope::~Utf8TextScope() = default;

}  // namespace platform
