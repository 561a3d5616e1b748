#pragma once
// A connection to another program of this user on this machine: a Unix socket in the user's runtime
// folder, or a named pipe on Windows. Every read and write gives up after the connection's time limit,
// so a program that accepts and never answers holds up no one.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

class LocalConnection {
 public:
  LocalConnection(std::intptr_t handle, std::chrono::milliseconds time_limit)
      : handle_(handle), time_limit_(time_limit) {}
  LocalConnection(LocalConnection&& other) noexcept;
  LocalConnection& operator=(LocalConnection&& other) noexcept;
  LocalConnection(const LocalConnection&) = delete;
  LocalConnection& operator=(const LocalConnection&) = delete;
  ~LocalConnection();

  // False when the other side has gone or took nothing within the time limit.
  bool write_all(std::string_view bytes);
  // Exactly `size` bytes; nullopt when the other side closes or sends nothing within the time limit.
  std::optional<std::string> read_exactly(std::size_t size);

 private:
  std::intptr_t handle_;
  std::chrono::milliseconds time_limit_;
};

// nullopt when nothing listens under that name, or it does not take the connection in time.
std::optional<LocalConnection> connect_local(std::string_view name, std::chrono::milliseconds time_limit);

}  // namespace platform
