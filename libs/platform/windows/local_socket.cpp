#include <windows.h>

#include <utility>

#include "platform/local_socket.hpp"
#include "wide.hpp"

namespace platform {

namespace {

HANDLE as_handle(std::intptr_t value) { return reinterpret_cast<HANDLE>(value); }

// One read or write on the overlapped pipe; a transfer that outlasts the limit is cancelled. Returns the
// bytes moved, or nullopt when none were.
std::optional<DWORD> transfer(HANDLE pipe, const void* write_from, void* read_into, DWORD size,
                              std::chrono::milliseconds limit) {
  OVERLAPPED overlapped{};
  overlapped.hEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (!overlapped.hEvent) return std::nullopt;
  const BOOL done = read_into ? ::ReadFile(pipe, read_into, size, nullptr, &overlapped)
                              : ::WriteFile(pipe, write_from, size, nullptr, &overlapped);
  std::optional<DWORD> moved;
  if (done || ::GetLastError() == ERROR_IO_PENDING) {
    if (!done && ::WaitForSingleObject(overlapped.hEvent, static_cast<DWORD>(limit.count())) != WAIT_OBJECT_0)
      ::CancelIoEx(pipe, &overlapped);
    // Waits for a cancelled transfer to end too, so that nothing writes into `overlapped` once we return.
    DWORD count = 0;
    if (::GetOverlappedResult(pipe, &overlapped, &count, TRUE) && count > 0) moved = count;
  }
  ::CloseHandle(overlapped.hEvent);
  return moved;
}

}  // namespace

LocalConnection::LocalConnection(LocalConnection&& other) noexcept
    : handle_(std::exchange(other.handle_, -1)), time_limit_(other.time_limit_) {}

LocalConnection& LocalConnection::operator=(LocalConnection&& other) noexcept {
  std::swap(handle_, other.handle_);
  std::swap(time_limit_, other.time_limit_);
  return *this;
}

LocalConnection::~LocalConnection() {
  if (handle_ != -1) ::CloseHandle(as_handle(handle_));
}

bool LocalConnection::write_all(std::string_view bytes) {
  while (!bytes.empty()) {
    const auto sent =
        transfer(as_handle(handle_), bytes.data(), nullptr, static_cast<DWORD>(bytes.size()), time_limit_);
    if (!sent) return false;
    bytes.remove_prefix(*sent);
  }
  return true;
}

std::optional<std::string> LocalConnection::read_exactly(std::size_t size) {
  std::string bytes(size, '\0');
  std::size_t have = 0;
  while (have < size) {
    const auto count =
        transfer(as_handle(handle_), nullptr, bytes.data() + have, static_cast<DWORD>(size - have), time_limit_);
    if (!count) return std::nullopt;
    have += *count;
  }
  return bytes;
}

std::optional<LocalConnection> connect_local(std::string_view name, std::chrono::milliseconds time_limit) {
  const auto path = windows::to_wide("\\\\.\\pipe\\" + std::string(name));
  // A pipe whose instances are all taken fails at once rather than waiting.
  const HANDLE pipe = ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_OVERLAPPED, nullptr);
  if (pipe == INVALID_HANDLE_VALUE) return std::nullopt;
  return LocalConnection(reinterpret_cast<std::intptr_t>(pipe), time_limit);
}

}  // namespace platform
