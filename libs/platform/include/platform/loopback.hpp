#pragma once
// A TCP listener on the IPv4 loopback address, for replies that a browser sends back to this machine.
// Waits are bounded, so the caller can look at its own conditions between them.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.hpp"

namespace platform {

class LoopbackConnection {
 public:
  struct Socket;
  explicit LoopbackConnection(std::unique_ptr<Socket> socket);
  ~LoopbackConnection();
  LoopbackConnection(LoopbackConnection&&) noexcept;
  LoopbackConnection& operator=(LoopbackConnection&&) noexcept;

  // Whatever arrives within `limit`, at most `most` bytes; empty when the peer closed or sent nothing.
  base::Result<std::string> read_some(std::size_t most, std::chrono::milliseconds limit);
  base::Result<void> write_all(std::string_view bytes);

 private:
  std::unique_ptr<Socket> socket_;
};

class LoopbackListener {
 public:
  struct Socket;
  // Binds 127.0.0.1 with a port the system chooses.
  static base::Result<LoopbackListener> open();
  explicit LoopbackListener(std::unique_ptr<Socket> socket);
  ~LoopbackListener();
  LoopbackListener(LoopbackListener&&) noexcept;
  LoopbackListener& operator=(LoopbackListener&&) noexcept;

  std::uint16_t port() const;
  // A connection, or nullopt when none arrived within `limit`.
  base::Result<std::optional<LoopbackConnection>> accept(std::chrono::milliseconds limit);

 private:
  std::unique_ptr<Socket> socket_;
};

}  // namespace platform
