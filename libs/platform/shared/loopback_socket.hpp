#pragma once
// The sockets behind the loopback listener and its connections: a descriptor on Linux, a SOCKET on
// Windows, both held as an integer whose invalid value is -1 on either system.

#include <cstdint>

#include "platform/loopback.hpp"

namespace platform {

inline constexpr std::intptr_t no_socket = -1;

// Closes a socket that is not no_socket; each system gives it.
void close_socket(std::intptr_t handle);

struct LoopbackConnection::Socket {
  std::intptr_t handle = no_socket;
  ~Socket() { close_socket(handle); }
};

struct LoopbackListener::Socket {
  std::intptr_t handle = no_socket;
  std::uint16_t port = 0;
  ~Socket() { close_socket(handle); }
};

}  // namespace platform
