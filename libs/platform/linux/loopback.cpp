/*
 * Listens on the loopback address for TCP connections and reads and writes on those it accepts.
 * open binds, listens and learns the port, which can then be handed out; accept and read_some
 * first wait in poll, so each returns to its caller after the limit even when nothing came. A wait
 * that runs out is an empty result, not an error.
 */
#include "loopback_socket.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

namespace platform {

namespace {

base::Error socket_error(std::string_view what) {
  // Reads errno, so it must come before any other call that could change it.
  return base::Error::message(std::string(what) + ": " + std::strerror(errno));
}

// True when `fd` became ready for `events` within `limit`.
base::Result<bool> wait_ready(int fd, short events, std::chrono::milliseconds limit) {
  pollfd entry{fd, events, 0};
  for (;;) {
    const int ready = ::poll(&entry, 1, int(limit.count()));
    // An error or hang-up on the socket also counts as ready; the call that follows then reports
    // it.
    if (ready >= 0) return ready > 0;
    if (errno != EINTR) return base::fail(socket_error("poll"));
  }
}

// Descriptors fit an int; the socket keeps them in the integer that also holds a Windows SOCKET.
int fd_of(const auto& socket) { return static_cast<int>(socket.handle); }

}  // namespace

void close_socket(std::intptr_t handle) {
  if (handle != no_socket) ::close(static_cast<int>(handle));
}

base::Result<std::string> LoopbackConnection::read_some(std::size_t most, std::chrono::milliseconds limit) {
  if (!TRY(wait_ready(fd_of(*socket_), POLLIN, limit))) return std::string();
  std::string buffer(most, '\0');
  for (;;) {
    const ssize_t n = ::recv(fd_of(*socket_), buffer.data(), buffer.size(), 0);
    if (n >= 0) {
      // A closed peer gives 0 and so an empty string, the same answer as an expired wait.
      buffer.resize(std::size_t(n));
      return buffer;
    }
    if (errno != EINTR) return base::fail(socket_error("read"));
  }
}

base::Result<void> LoopbackConnection::write_all(std::string_view bytes) {
  while (!bytes.empty()) {
    // MSG_NOSIGNAL makes a closed peer an error here instead of a SIGPIPE that could end the
    // program.
    const ssize_t n = ::send(fd_of(*socket_), bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      return base::fail(socket_error("write"));
    }
    bytes.remove_prefix(std::size_t(n));
  }
  return {};
}

base::Result<LoopbackListener> LoopbackListener::open() {
  auto socket = std::make_unique<Socket>();
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return base::fail(socket_error("socket"));
  // From here on `socket` holds the descriptor, which is why the failures below do not close it
  // themselves.
  socket->handle = fd;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system choose a free one, and getsockname below can tell which only after
  // bind.
  address.sin_port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return base::fail(socket_error("bind"));
  if (::listen(fd, 8) != 0) return base::fail(socket_error("listen"));
  socklen_t length = sizeof address;
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    return base::fail(socket_error("getsockname"));
  // The port arrives in network byte order: 8080 is stored as the bytes 1F 90, which a
  // little-endian machine would read as 36895 without ntohs.
  socket->port = ntohs(address.sin_port);
  return LoopbackListener(std::move(socket));
}

base::Result<std::optional<LoopbackConnection>> LoopbackListener::accept(std::chrono::milliseconds limit) {
  if (!TRY(wait_ready(fd_of(*socket_), POLLIN, limit))) return std::optional<LoopbackConnection>();
  const int fd = ::accept4(fd_of(*socket_), nullptr, nullptr, SOCK_CLOEXEC);
  if (fd < 0) {
    // A client may give up between poll and accept. That counts as no connection, so the caller
    // simply waits again.
    if (errno == EINTR || errno == EAGAIN || errno == ECONNABORTED) return std::optional<LoopbackConnection>();
    return base::fail(socket_error("accept"));
  }
  auto connection = std::make_unique<LoopbackConnection::Socket>();
  connection->handle = fd;
  return std::optional<LoopbackConnection>(LoopbackConnection(std::move(connection)));
}

}  // namespace platform
