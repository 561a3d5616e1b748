/*
 * Connects to a Unix socket of the given name, trying the user's folders in turn, and exchanges
 * bytes over it. The time limit is set on the socket itself before connecting, so the kernel ends
 * waits and the loops here need no clock. After a failed write or read a part may already have
 * passed, so the connection is no longer at a known place in the exchange.
 */
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/local_socket.hpp"
#include "platform/system.hpp"

namespace platform {

namespace {

// The kernel's own time limits: a receive or send that waits longer fails with EAGAIN, and so does a
// connect to a listener whose queue is full.
bool limit_waits(int descriptor, std::chrono::milliseconds limit) {
  // The kernel wants seconds and microseconds apart: 1500 ms becomes 1 s and 500000 µs. A limit of
  // zero would mean no limit at all to it.
  const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(limit).count();
  timeval value{.tv_sec = static_cast<time_t>(micros / 1'000'000),
                .tv_usec = static_cast<suseconds_t>(micros % 1'000'000)};
  return ::setsockopt(descriptor, SOL_SOCKET, SO_RCVTIMEO, &value, sizeof(value)) == 0 &&
         ::setsockopt(descriptor, SOL_SOCKET, SO_SNDTIMEO, &value, sizeof(value)) == 0;
}

}  // namespace

LocalConnection::LocalConnection(LocalConnection&& other) noexcept
    : handle_(std::exchange(other.handle_, -1)), time_limit_(other.time_limit_) {}

LocalConnection& LocalConnection::operator=(LocalConnection&& other) noexcept {
  // The swap leaves the former connection in `other`, whose destructor closes it.
  std::swap(handle_, other.handle_);
  std::swap(time_limit_, other.time_limit_);
  return *this;
}

LocalConnection::~LocalConnection() {
  if (handle_ >= 0) ::close(static_cast<int>(handle_));
}

bool LocalConnection::write_all(std::string_view bytes) {
  while (!bytes.empty()) {
    // MSG_NOSIGNAL turns a vanished peer into an error; otherwise SIGPIPE could end the program.
    const auto sent = ::send(static_cast<int>(handle_), bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
  return true;
}

std::optional<std::string> LocalConnection::read_exactly(std::size_t size) {
  std::string bytes(size, '\0');
  std::size_t have = 0;
  while (have < size) {
    const auto count = ::recv(static_cast<int>(handle_), bytes.data() + have, size - have, 0);
    if (count < 0 && errno == EINTR) continue;
    // Zero is a closed peer, and a negative count includes the expired limit. The bytes received
    // so far are dropped.
    if (count <= 0) return std::nullopt;
    have += static_cast<std::size_t>(count);
  }
  return bytes;
}

std::optional<LocalConnection> connect_local(std::string_view name, std::chrono::milliseconds time_limit) {
  // Where programs of the user put their sockets, in the order they look for them.
  for (const auto* variable : {"XDG_RUNTIME_DIR", "TMPDIR", "TMP", "TEMP"}) {
    const auto folder = environment(variable);
    if (!folder || folder->empty()) continue;
    const auto path = *folder + "/" + std::string(name);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The terminating null must fit as well: sun_path has 108 bytes on Linux, so a path of 107
    // characters is the longest tried.
    if (path.size() >= sizeof(address.sun_path)) continue;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int descriptor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Without a descriptor the other folders would fare no better, so the search ends.
    if (descriptor < 0) return std::nullopt;
    if (limit_waits(descriptor, time_limit) &&
        ::connect(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0)
      return LocalConnection(descriptor, time_limit);
    ::close(descriptor);
  }
  return std::nullopt;
}

}  // namespace platform
