/*
 * Opens a file for reading in sequence and hands out its bytes up to the size it had when opened,
 * so later growth is not read.
 */
#include <windows.h>

#include <algorithm>

#include "platform/files.hpp"
#include "platform/input_file.hpp"
#include "wide.hpp"

namespace platform {

namespace {

HANDLE handle_of(std::intptr_t value) { return reinterpret_cast<HANDLE>(value); }

}  // namespace

std::expected<InputFile, std::error_code> InputFile::open(const std::filesystem::path& path) {
  // Others may write, rename or delete the file while it is open here.
  constexpr DWORD share_all = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  const HANDLE file =
      ::CreateFileW(path.c_str(), GENERIC_READ, share_all, nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::unexpected(windows::win32_error(::GetLastError()));
  LARGE_INTEGER size{};
  if (!::GetFileSizeEx(file, &size)) {
    // The error is taken before CloseHandle, which could replace it.
    const auto error = windows::win32_error(::GetLastError());
    ::CloseHandle(file);
    return std::unexpected(error);
  }
  return InputFile(reinterpret_cast<std::intptr_t>(file), static_cast<std::uint64_t>(size.QuadPart));
}

void InputFile::close() {
  if (handle_ != closed) ::CloseHandle(handle_of(handle_));
  // Marking the handle closed lets close run again harmlessly, as the destructor does after an
  // explicit close.
  handle_ = closed;
}

std::expected<std::size_t, std::error_code> InputFile::read(std::span<char> buffer) {
  // With size_ 10, read_ 8 and a buffer of 4, this asks for 2. Since read_ grows by no more than
  // was asked, the subtraction cannot wrap.
  const auto wanted = static_cast<DWORD>(std::min<std::uint64_t>({buffer.size(), size_ - read_, 1u << 30}));
  if (wanted == 0) return 0;
  DWORD done = 0;
  if (!::ReadFile(handle_of(handle_), buffer.data(), wanted, &done, nullptr))
    return std::unexpected(windows::win32_error(::GetLastError()));
  read_ += done;
  // May be fewer than wanted, and 0 if the file has shrunk since.
  return static_cast<std::size_t>(done);
}

}  // namespace platform
