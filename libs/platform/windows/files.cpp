#include "platform/files.hpp"

#include <fcntl.h>
#include <io.h>
#include <windows.h>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <vector>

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

// A process that cannot be opened for lack of rights is running all the same.
bool process_running(unsigned long id) {
  HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(id));
  if (process == nullptr) return ::GetLastError() == ERROR_ACCESS_DENIED;
  DWORD code = 0;
  const bool running = ::GetExitCodeProcess(process, &code) && code == STILL_ACTIVE;
  ::CloseHandle(process);
  return running;
}

// Windows has no such limit.
void refuse_writes_past_size_limit() {}

void use_binary_standard_streams() {
  for (FILE* stream : {stdin, stdout, stderr}) ::_setmode(::_fileno(stream), _O_BINARY);
}

std::expected<std::string, std::error_code> read_whole_file(const std::filesystem::path& path) {
  constexpr DWORD share_all = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  HANDLE file =
      ::CreateFileW(path.c_str(), GENERIC_READ, share_all, nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::unexpected(windows::win32_error(::GetLastError()));
  std::string bytes;
  if (LARGE_INTEGER size{}; ::GetFileSizeEx(file, &size)) bytes.reserve(static_cast<std::size_t>(size.QuadPart));
  char block[64 * 1024];
  for (;;) {
    DWORD done = 0;
    if (!::ReadFile(file, block, sizeof(block), &done, nullptr)) {
      const auto error = windows::win32_error(::GetLastError());
      ::CloseHandle(file);
      return std::unexpected(error);
    }
    if (done == 0) break;
    bytes.append(block, done);
  }
  ::CloseHandle(file);
  return bytes;
}

namespace {

// Windows 10 offers the rename of POSIX, which replaces a file that others hold open while they share its
// deletion, as our own readers and most scanners do. Older systems, and Wine, refuse the request.
bool posix_rename(const std::filesystem::path& from, const std::filesystem::path& to) {
  constexpr DWORD share_all = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  constexpr auto rename_info_ex = static_cast<FILE_INFO_BY_HANDLE_CLASS>(22);  // FileRenameInfoEx
  constexpr DWORD replace_if_exists = 0x1, posix_semantics = 0x2;
  const std::filesystem::path target = std::filesystem::absolute(to);
  const std::wstring& name = target.native();
  std::vector<char> buffer(sizeof(FILE_RENAME_INFO) + name.size() * sizeof(wchar_t));
  auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
  info->Flags = replace_if_exists | posix_semantics;
  info->RootDirectory = nullptr;
  info->FileNameLength = static_cast<DWORD>(name.size() * sizeof(wchar_t));
  std::copy(name.begin(), name.end(), info->FileName);
  HANDLE file = ::CreateFileW(from.c_str(), DELETE | SYNCHRONIZE, share_all, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  const bool renamed = ::SetFileInformationByHandle(file, rename_info_ex, info, static_cast<DWORD>(buffer.size())) &&
                       ::FlushFileBuffers(file);
  ::CloseHandle(file);
  return renamed;
}

}  // namespace

// Otherwise a refusal because someone holds the target lasts as long as they do: usually moments (a reader,
// the search indexer, a virus scanner), so waiting a little at a time for up to two seconds rides it out.
std::error_code move_replacing(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (posix_rename(from, to)) return {};
  constexpr DWORD flags = MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH;
  const ULONGLONG deadline = ::GetTickCount64() + 2000;
  for (DWORD pause = 1;; pause = std::min<DWORD>(pause * 2, 50)) {
    if (::MoveFileExW(from.c_str(), to.c_str(), flags)) return {};
    const DWORD code = ::GetLastError();
    const bool held = code == ERROR_ACCESS_DENIED || code == ERROR_SHARING_VIOLATION || code == ERROR_LOCK_VIOLATION;
    if (!held || ::GetTickCount64() >= deadline) return windows::win32_error(code);
    ::Sleep(pause);
  }
}

// The move is asked without MOVEFILE_COPY_ALLOWED, whose copy would write straight into the target.
bool crosses_file_systems(const std::error_code& error) {
  return error.category() == std::system_category() && error.value() == ERROR_NOT_SAME_DEVICE;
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
