#include "core/game/launch/presence.hpp"

#include <cstdint>
#include <mutex>
#include <optional>

#include "base/json.hpp"
#include "config/services.hpp"
#include "platform/files.hpp"
#include "platform/local_socket.hpp"

namespace core::game::launch {

namespace {

enum class Opcode : std::uint32_t { handshake = 0, frame = 1 };

// Each message is its opcode and its length, both little-endian 32-bit, then that much JSON.
bool send(platform::LocalConnection& connection, Opcode opcode, const base::Json& message) {
  const auto body = base::to_compact(message);
  std::string frame;
  for (const auto value : {static_cast<std::uint32_t>(opcode), static_cast<std::uint32_t>(body.size())})
    for (int shift = 0; shift < 32; shift += 8) frame.push_back(static_cast<char>((value >> shift) & 0xff));
  return connection.write_all(frame + body);
}

// Reads one answer, so that the next message is not sent before the other side took the last.
bool receive(platform::LocalConnection& connection) {
  const auto header = connection.read_exactly(8);
  if (!header) return false;
  std::uint32_t length = 0;
  for (int i = 0; i < 4; ++i)
    length |= static_cast<std::uint32_t>(static_cast<unsigned char>((*header)[4 + i])) << (8 * i);
  return connection.read_exactly(length).has_value();
}

struct Presence {
  std::mutex mutex;
  std::optional<platform::LocalConnection> connection;
  std::uint64_t nonce = 0;
};

Presence& presence() {
  static Presence instance;
  return instance;
}

platform::LocalConnection* connected(Presence& state, const std::string& application_id) {
  if (state.connection) return &*state.connection;
  for (int slot = 0; slot < 10 && !state.connection; ++slot)
    state.connection = platform::connect_local("discord-ipc-" + std::to_string(slot));
  if (!state.connection) return nullptr;
  if (!send(*state.connection, Opcode::handshake, {{"v", 1}, {"client_id", application_id}}) ||
      !receive(*state.connection)) {
    state.connection.reset();
    return nullptr;
  }
  return &*state.connection;
}

void set_activity(const base::Json& activity) {
  const auto application_id = config::service("discord_application_id");
  if (application_id.empty()) return;
  auto& state = presence();
  std::lock_guard lock(state.mutex);
  auto* connection = connected(state, application_id);
  if (!connection) return;
  const base::Json message{{"cmd", "SET_ACTIVITY"},
                           {"args", {{"pid", platform::process_id()}, {"activity", activity}}},
                           {"nonce", std::to_string(++state.nonce)}};
  // A Discord that went away is looked for again next time.
  if (!send(*connection, Opcode::frame, message) || !receive(*connection)) state.connection.reset();
}

}  // namespace

void show_presence(const std::string& instance_name, std::chrono::system_clock::time_point started) {
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(started.time_since_epoch()).count();
  set_activity({{"details", instance_name}, {"timestamps", {{"start", seconds}}}});
}

void clear_presence() { set_activity(nullptr); }

}  // namespace core::game::launch
