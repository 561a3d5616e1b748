#include "core/game/launch/presence.hpp"

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>

#include "base/json.hpp"
#include "base/tasks.hpp"
#include "config/services.hpp"
#include "platform/files.hpp"
#include "platform/local_socket.hpp"

namespace core::game::launch {

namespace {

// Discord answers at once; one that says nothing for this long is not going to.
constexpr auto answer_time_limit = std::chrono::seconds(2);

enum class Opcode : std::uint32_t { handshake = 0, frame = 1 };

// Discord's answers are a few hundred bytes; a peer that announces more is not one to listen to.
constexpr std::uint32_t frame_limit_bytes = 64 * 1024;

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
  if (length > frame_limit_bytes) return false;
  return connection.read_exactly(length).has_value();
}

std::optional<platform::LocalConnection> connect(const std::string& application_id) {
  for (int slot = 0; slot < 10; ++slot) {
    auto connection = platform::connect_local("discord-ipc-" + std::to_string(slot), answer_time_limit);
    if (!connection) continue;
    if (send(*connection, Opcode::handshake, {{"v", 1}, {"client_id", application_id}}) && receive(*connection))
      return connection;
    // Something listens there but does not speak with us: given up, as every other slot would be slow too.
    return std::nullopt;
  }
  return std::nullopt;
}

// The status the launch and the end of a game ask for, taken by the presence thread. Only the latest
// counts: an activity that was replaced before it went out need not go out at all.
struct Wanted {
  base::Json activity;  // null clears
  bool show = false;    // a new game's status, which may look for Discord again
  std::string application_id;
};

struct Channel {
  std::mutex mutex;
  std::condition_variable changed;
  std::optional<Wanted> wanted;
  bool thread_started = false;
};

// Never destroyed: the presence thread may still wait on it while the program ends.
Channel& channel() {
  static auto* instance = new Channel;
  return *instance;
}

Wanted next_wanted(Channel& state) {
  std::unique_lock lock(state.mutex);
  state.changed.wait(lock, [&] { return state.wanted.has_value(); });
  return *std::exchange(state.wanted, std::nullopt);
}

// The only place that speaks with Discord, so that no launch, stop, exit watcher or window waits for it.
// A Discord that is gone or does not answer is given up until the next game's status: clearing needs no
// connection that is not there.
[[noreturn]] void run_presence() {
  auto& state = channel();
  std::optional<platform::LocalConnection> connection;
  std::uint64_t nonce = 0;
  for (;;) {
    const auto wanted = next_wanted(state);
    if (!connection && wanted.show) connection = connect(wanted.application_id);
    if (!connection) continue;
    const base::Json message{{"cmd", "SET_ACTIVITY"},
                             {"args", {{"pid", platform::process_id()}, {"activity", wanted.activity}}},
                             {"nonce", std::to_string(++nonce)}};
    if (!send(*connection, Opcode::frame, message) || !receive(*connection)) connection.reset();
  }
}

void set_activity(base::Json activity, bool show) {
  auto application_id = config::service("discord_application_id");
  if (application_id.empty()) return;
  auto& state = channel();
  {
    std::lock_guard lock(state.mutex);
    state.wanted = Wanted{std::move(activity), show || (state.wanted && state.wanted->show), std::move(application_id)};
    // Without its thread the status is not shown; the next game's status tries again.
    if (!state.thread_started) state.thread_started = base::spawn(run_presence).has_value();
  }
  state.changed.notify_one();
}

}  // namespace

void show_presence(const std::string& instance_name, std::chrono::system_clock::time_point started) {
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(started.time_since_epoch()).count();
  set_activity({{"details", instance_name}, {"timestamps", {{"start", seconds}}}}, true);
}

void clear_presence() { set_activity(nullptr, false); }

}  // namespace core::game::launch
