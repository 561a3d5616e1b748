#include "loopback_socket.hpp"

#include <windows.h>
#include <winsock2.h>
#include <ws2tcpip.h>

#include <mutex>

namespace platform {

namespace {

std::string describe_socket_error(int code) {
  wchar_t* text = nullptr;
  const DWORD length =
      FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                     nullptr, DWORD(code), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string out;
  if (length > 0) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, int(length), nullptr, 0, nullptr, nullptr);
    out.resize(std::size_t(size));
    WideCharToMultiByte(CP_UTF8, 0, text, int(length), out.data(), size, nullptr, nullptr);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r' || out.back() == ' ')) out.pop_back();
  }
  LocalFree(text);
  return out + " (os error " + std::to_string(code) + ")";
}

base::Error socket_error(std::string_view what) {
  return base::Error::message(std::string(what) + ": " + describe_socket_error(WSAGetLastError()));
}

void start_sockets() {
  static std::once_flag once;
  std::call_once(once, [] {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
  });
}

base::Result<bool> wait_ready(SOCKET socket, std::chrono::milliseconds limit) {
  WSAPOLLFD entry{socket, POLLRDNORM, 0};
  const int ready = WSAPoll(&entry, 1, int(limit.count()));
  if (ready == SOCKET_ERROR) return base::fail(socket_error("poll"));
  return ready > 0;
}

SOCKET socket_of(const auto& socket) { return static_cast<SOCKET>(socket.handle); }

}  // namespace

void close_socket(std::intptr_t handle) {
  if (handle != no_socket) closesocket(static_cast<SOCKET>(handle));
}

base::Result<std::string> LoopbackConnection::read_some(std::size_t most, std::chrono::milliseconds limit) {
  if (!TRY(wait_ready(socket_of(*socket_), limit))) return std::string();
  std::string buffer(most, '\0');
  const int n = recv(socket_of(*socket_), buffer.data(), int(buffer.size()), 0);
  if (n == SOCKET_ERROR) return base::fail(socket_error("read"));
  buffer.resize(std::size_t(n));
  return buffer;
}

base::Result<void> LoopbackConnection::write_all(std::string_view bytes) {
  while (!bytes.empty()) {
    const int n = send(socket_of(*socket_), bytes.data(), int(bytes.size()), 0);
    if (n == SOCKET_ERROR) return base::fail(socket_error("write"));
    bytes.remove_prefix(std::size_t(n));
  }
  return {};
}

base::Result<LoopbackListener> LoopbackListener::open() {
  start_sockets();
  auto socket = std::make_unique<Socket>();
  const SOCKET handle = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (handle == INVALID_SOCKET) return base::fail(socket_error("socket"));
  socket->handle = static_cast<std::intptr_t>(handle);
  // Another program must not be able to take over the port while it is ours.
  BOOL exclusive = TRUE;
  setsockopt(handle, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&exclusive), sizeof exclusive);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  if (bind(handle, reinterpret_cast<sockaddr*>(&address), sizeof address) == SOCKET_ERROR)
    return base::fail(socket_error("bind"));
  if (listen(handle, 8) == SOCKET_ERROR) return base::fail(socket_error("listen"));
  int length = sizeof address;
  if (getsockname(handle, reinterpret_cast<sockaddr*>(&address), &length) == SOCKET_ERROR)
    return base::fail(socket_error("getsockname"));
  socket->port = ntohs(address.sin_port);
  return LoopbackListener(std::move(socket));
}

base::Result<std::optional<LoopbackConnection>> LoopbackListener::accept(std::chrono::milliseconds limit) {
  if (!TRY(wait_ready(socket_of(*socket_), limit))) return std::optional<LoopbackConnection>();
  const SOCKET handle = ::accept(socket_of(*socket_), nullptr, nullptr);
  if (handle == INVALID_SOCKET) {
    if (WSAGetLastError() == WSAECONNRESET) return std::optional<LoopbackConnection>();
    return base::fail(socket_error("accept"));
  }
  auto connection = std::make_unique<LoopbackConnection::Socket>();
  connection->handle = static_cast<std::intptr_t>(handle);
  return std::optional<LoopbackConnection>(LoopbackConnection(std::move(connection)));
}

}  // namespace platform
