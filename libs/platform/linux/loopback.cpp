#include "platform/loopback.hpp"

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
  return base::Error::message(std::string(what) + ": " + std::strerror(errno));
}

// True when `fd` became ready for `events` within `limit`.
base::Result<bool> wait_ready(int fd, short events, std::chrono::milliseconds limit) {
  pollfd entry{fd, events, 0};
  for (;;) {
    const int ready = ::poll(&entry, 1, int(limit.count()));
    if (ready >= 0) return ready > 0;
    if (errno != EINTR) return base::fail(socket_error("poll"));
  }
}

}  // namespace

struct LoopbackConnection::Socket {
  int fd = -1;
  ~Socket() {
    if (fd >= 0) ::close(fd);
  }
};

struct LoopbackListener::Socket {
  int fd = -1;
  std::uint16_t port = 0;
  ~Socket() {
    if (fd >= 0) ::close(fd);
  }
};

LoopbackConnection::LoopbackConnection(std::unique_ptr<Socket> socket) : socket_(std::move(socket)) {}
LoopbackConnection::~LoopbackConnection() = default;
LoopbackConnection::LoopbackConnection(LoopbackConnection&&) noexcept = default;
LoopbackConnection& LoopbackConnection::operator=(LoopbackConnection&&) noexcept = default;

base::Result<std::string> LoopbackConnection::read_some(std::size_t most, std::chrono::milliseconds limit) {
  if (!TRY(wait_ready(socket_->fd, POLLIN, limit))) return std::string();
  std::string buffer(most, '\0');
  for (;;) {
    const ssize_t n = ::recv(socket_->fd, buffer.data(), buffer.size(), 0);
    if (n >= 0) {
      buffer.resize(std::size_t(n));
      return buffer;
    }
    if (errno != EINTR) return base::fail(socket_error("read"));
  }
}

base::Result<void> LoopbackConnection::write_all(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::send(socket_->fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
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
  socket->fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (socket->fd < 0) return base::fail(socket_error("socket"));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  if (::bind(socket->fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
    return base::fail(socket_error("bind"));
  if (::listen(socket->fd, 8) != 0) return base::fail(socket_error("listen"));
  socklen_t length = sizeof address;
  if (::getsockname(socket->fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    return base::fail(socket_error("getsockname"));
  socket->port = ntohs(address.sin_port);
  return LoopbackListener(std::move(socket));
}

LoopbackListener::LoopbackListener(std::unique_ptr<Socket> socket) : socket_(std::move(socket)) {}
LoopbackListener::~LoopbackListener() = default;
LoopbackListener::LoopbackListener(LoopbackListener&&) noexcept = default;
LoopbackListener& LoopbackListener::operator=(LoopbackListener&&) noexcept = default;

std::uint16_t LoopbackListener::port() const { return socket_->port; }

base::Result<std::optional<LoopbackConnection>> LoopbackListener::accept(std::chrono::milliseconds limit) {
  if (!TRY(wait_ready(socket_->fd, POLLIN, limit))) return std::optional<LoopbackConnection>();
  const int fd = ::accept4(socket_->fd, nullptr, nullptr, SOCK_CLOEXEC);
  if (fd < 0) {
    if (errno == EINTR || errno == EAGAIN || errno == ECONNABORTED) return std::optional<LoopbackConnection>();
    return base::fail(socket_error("accept"));
  }
  auto connection = std::make_unique<LoopbackConnection::Socket>();
  connection->fd = fd;
  return std::optional<LoopbackConnection>(LoopbackConnection(std::move(connection)));
}

}  // namespace platform
