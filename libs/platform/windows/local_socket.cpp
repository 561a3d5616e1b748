#include <windows.h>

#include <utility>

#include "platform/local_socket.hpp"
#include "wide.hpp"

namespace platform {

namespace {

HANDLE as_handle(std::intptr_t value) { return reinterpret_cast<HANDLE>(value); }

}  // namespace

LocalConnection::LocalConnection(LocalConnection&& other) noexcept : handle_(std::exchange(other.handle_, -1)) {}

LocalConnection& LocalConnection::operator=(LocalConnection&& other) noexcept {
  std::swap(handle_, other.handle_);
  return *this;
}

LocalConnection::~LocalConnection() {
  if (handle_ != -1) ::CloseHandle(as_handle(handle_));
}

bool LocalConnection::write_all(std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD sent = 0;
    if (!::WriteFile(as_handle(handle_), bytes.data(), static_cast<DWORD>(bytes.size()), &sent, nullptr) || sent == 0)
      return false;
    bytes.remove_prefix(sent);
  }
  return true;
}

std::optional<std::string> LocalConnection::read_exactly(std::size_t size) {
  std::string bytes(size, '\0');
  std::size_t have = 0;
  while (have < size) {
    DWORD count = 0;
    if (!::ReadFile(as_handle(handle_), bytes.data() + have, static_cast<DWORD>(size - have), &count, nullptr) ||
        count == 0)
      return std::nullopt;
    have += count;
  }
  return bytes;
}

std::optional<LocalConnection> connect_local(std::string_view name) {
  const auto path = windows::to_wide("\\\\.\\pipe\\" + std::string(name));
  const HANDLE pipe = ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (pipe == INVALID_HANDLE_VALUE) return std::nullopt;
  return LocalConnection(reinterpret_cast<std::intptr_t>(pipe));
}

}  // namespace platform
