// What the loopback listener and its connections are apart from the system's calls.
#include "loopback_socket.hpp"

namespace platform {

LoopbackConnection::LoopbackConnection(std::unique_ptr<Socket> socket) : socket_(std::move(socket)) {}
// The destructor and moves are defaulted here, not where the class is declared, because unique_ptr
// can delete a Socket only where that type is complete.
LoopbackConnection::~LoopbackConnection() = default;
LoopbackConnection::LoopbackConnection(LoopbackConnection&&) noexcept = default;
// Assigning deletes the Socket held before, which closes its handle.
LoopbackConnection& LoopbackConnection::operator=(LoopbackConnection&&) noexcept = default;

LoopbackListener::LoopbackListener(std::unique_ptr<Socket> socket) : socket_(std::move(socket)) {}
LoopbackListener::~LoopbackListener() = default;
LoopbackListener::LoopbackListener(LoopbackListener&&) noexcept = default;
LoopbackListener& LoopbackListener::operator=(LoopbackListener&&) noexcept = default;

// Needs a listener that still owns its Socket, so not one that was moved from.
std::uint16_t LoopbackListener::port() const { return socket_->port; }

}  // namespace platform
