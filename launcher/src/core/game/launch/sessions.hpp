#pragma once
// The running games, keyed by instance id: one entry from the launch until the game ends or is
// stopped. Each game has two readers of its output and a watcher that waits for its end.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/host.hpp"
#include "base/result.hpp"
#include "platform/child.hpp"

namespace core::game::launch {

// Holds an instance's place in the table between the refusal check and the started process, so
// that two launches of one instance at the same time start one game.
class Reservation {
 public:
  Reservation(std::string instance_id, std::uint64_t serial) : instance_id_(std::move(instance_id)), serial_(serial) {}
  Reservation(Reservation&& other) noexcept;
  Reservation(const Reservation&) = delete;
  Reservation& operator=(const Reservation&) = delete;
  Reservation& operator=(Reservation&&) = delete;
  ~Reservation();

  const std::string& instance_id() const { return instance_id_; }
  std::uint64_t serial() const { return serial_; }
  void keep() { kept_ = true; }

 private:
  std::string instance_id_;
  std::uint64_t serial_;
  bool kept_ = false;
};

// Fails with "Сборка уже запущена" while a game of the instance runs or starts.
base::Result<Reservation> reserve_session(std::string_view instance_id);

struct GameOutput {
  std::string access_token;             // masked in every line
  std::optional<std::string> log_file;  // UTF-8 path of the instance's log of this run
  // What the launch met on its way, as the first lines of the game's log ("[Pellisar] …").
  std::vector<std::string> launch_notes;
};

// Puts the started child into the reserved place and starts its readers and its watcher. Lines go to
// `log_<id>`; once the game has ended and its last line is out, its play time is added to the
// instance, and then `exit_` and `exit_<id>` are sent. When its watcher cannot start, the game is ended
// and its place given back.
base::Result<void> run_session(base::Events& events, Reservation reservation, platform::Child child, GameOutput output);

// Ends the instance's game, if one runs, and forgets its session; never fails.
void stop_session(std::string_view instance_id);

bool any_session_running();
std::vector<std::string> running_instance_ids();
// The instance ids with the pid of each game's first process.
std::vector<std::pair<std::string, unsigned long>> running_processes();

// A line as the pages and the log file get it: valid UTF-8, with the token never shown.
std::string clean_line(std::string_view line, std::string_view access_token);
// The same, appended to `out`.
void append_clean_line(std::string& out, std::string_view line, std::string_view access_token);

}  // namespace core::game::launch
