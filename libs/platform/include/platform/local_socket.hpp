#pragma once
// A connection to another program of this user on this machine: a Unix socket in the user's runtime
// folder, or a named pipe on Windows.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

class LocalConnection {
 public:
  explicit LocalConnection(std::intptr_t handle) : handle_(handle) {}
  LocalConnection(LocalConnection&& other) noexcept;
  LocalConnection& operator=(LocalConnection&& other) noexcept;
  LocalConnection(const LocalConnection&) = delete;
  LocalConnection& operator=(const LocalConnection&) = delete;
  ~LocalConnection();

  bool write_all(std::string_view bytes);
  // Up to `size` bytes, exactly that many unless the other side closes; nullopt when it has.
  std::optional<std::string> read_exactly(std::size_t size);

 private:
  std::intptr_t handle_;
};

// nullopt when nothing listens under that name.
std::optional<LocalConnection> connect_local(std::string_view name);

}  // namespace platform
