#include <windows.h>

#include <algorithm>
#include <string>
#include <utility>

#include "platform/files.hpp"
#include "wide.hpp"

namespace platform {

namespace {

HANDLE handle_of(std::intptr_t value) { return reinterpret_cast<HANDLE>(value); }

base::Error failure(const std::filesystem::path& path) { return windows::failure_on(path); }

}  // namespace

base::Result<OutputFile> OutputFile::create_new(const std::filesystem::path& path) {
  const HANDLE file =
      ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return base::fail(failure(path));
  return OutputFile(reinterpret_cast<std::intptr_t>(file), path);
}

void OutputFile::close() {
  if (handle_ != closed) ::CloseHandle(handle_of(handle_));
  handle_ = closed;
}

base::Result<void> OutputFile::write(std::string_view bytes) {
  while (!bytes.empty()) {
    const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
    DWORD written = 0;
    if (!::WriteFile(handle_of(handle_), bytes.data(), piece, &written, nullptr)) return base::fail(failure(path_));
    bytes.remove_prefix(written);
  }
  return {};
}

base::Result<void> OutputFile::finish() {
  const HANDLE file = handle_of(std::exchange(handle_, closed));
  if (!::FlushFileBuffers(file)) {
    auto error = failure(path_);
    ::CloseHandle(file);
    return base::fail(std::move(error));
  }
  if (!::CloseHandle(file)) return base::fail(failure(path_));
  return {};
}

}  // namespace platform
