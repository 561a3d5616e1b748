#include "core/game/launch/sessions.hpp"

#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "base/paths.hpp"
#include "base/text.hpp"
#include "core/game/launch/presence.hpp"
#include "core/instance/store.hpp"

namespace core::game::launch {

namespace {

struct Session {
  std::uint64_t serial = 0;
  std::optional<platform::Child> child;  // empty while the game is being started
};

struct Table {
  std::mutex mutex;
  std::map<std::string, Session, std::less<>> sessions;
  std::uint64_t next_serial = 1;
};

Table& table() {
  static Table instance;
  return instance;
}

// Removes the entry only when it is still the one of this serial: a newer launch of the same instance
// keeps its place when an older game's watcher comes late.
std::optional<platform::Child> forget(std::string_view instance_id, std::optional<std::uint64_t> serial) {
  std::lock_guard lock(table().mutex);
  const auto found = table().sessions.find(instance_id);
  if (found == table().sessions.end() || (serial && found->second.serial != *serial)) return std::nullopt;
  auto child = std::move(found->second.child);
  table().sessions.erase(found);
  return child;
}

// The two readers write one file, each line whole.
class LogSink {
 public:
  LogSink(base::Events& events, std::string instance_id, GameOutput output)
      : events_(events), event_("log_" + instance_id), token_(std::move(output.access_token)) {
    if (output.log_file) file_.open(base::to_path(*output.log_file), std::ios::binary | std::ios::trunc);
  }

  void line(std::string_view raw) {
    auto text = clean_line(raw, token_);
    {
      std::lock_guard lock(mutex_);
      if (file_) file_ << text << '\n';
    }
    events_.emit(event_, base::Json(std::move(text)));
  }

  void flush() {
    std::lock_guard lock(mutex_);
    if (file_) file_.flush();
  }

 private:
  base::Events& events_;
  std::string event_;
  std::string token_;
  std::mutex mutex_;
  std::ofstream file_;
};

void watch(base::Events& events, std::string instance_id, std::uint64_t serial, platform::Child child,
           std::shared_ptr<LogSink> sink) {
  const auto started = std::chrono::steady_clock::now();
  std::thread output(
      [stream = child.output, sink] { platform::read_lines(stream, [&](auto line) { sink->line(line); }); });
  std::thread errors(
      [stream = child.errors, sink] { platform::read_lines(stream, [&](auto line) { sink->line(line); }); });
  platform::wait_for_child(child);
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - started);
  // A process the game started may hold its streams open after the game itself ends.
  output.join();
  errors.join();
  sink->flush();

  if (auto added = add_instance_playtime(instance_id, static_cast<std::uint64_t>(seconds.count())); !added)
    std::fprintf(stderr, "play time of %s not saved: %s\n", instance_id.c_str(), added.error().display().c_str());
  forget(instance_id, serial);
  if (!any_session_running()) clear_presence();
  events.emit("exit_", base::Json(instance_id));
  events.emit("exit_" + instance_id, base::Json(instance_id));
}

}  // namespace

Reservation::Reservation(Reservation&& other) noexcept
    : instance_id_(std::move(other.instance_id_)), serial_(other.serial_), kept_(std::exchange(other.kept_, true)) {}

Reservation::~Reservation() {
  if (!kept_) forget(instance_id_, serial_);
}

base::Result<Reservation> reserve_session(std::string_view instance_id) {
  std::lock_guard lock(table().mutex);
  if (table().sessions.contains(instance_id)) return base::fail(base::Error::custom("Сборка уже запущена"));
  const auto serial = table().next_serial++;
  table().sessions.emplace(std::string(instance_id), Session{serial, std::nullopt});
  return Reservation(std::string(instance_id), serial);
}

void run_session(base::Events& events, Reservation reservation, platform::Child child, GameOutput output) {
  bool placed = false;
  {
    std::lock_guard lock(table().mutex);
    const auto found = table().sessions.find(reservation.instance_id());
    placed = found != table().sessions.end() && found->second.serial == reservation.serial();
    if (placed) found->second.child = child;
  }
  reservation.keep();
  // Stopped while it was starting: it ends now, and its watcher still reports the end.
  if (!placed) platform::end_child_tree(child);
  const auto notes = std::move(output.launch_notes);
  auto sink = std::make_shared<LogSink>(events, reservation.instance_id(), std::move(output));
  for (const auto& note : notes) sink->line(note);
  std::thread(watch, std::ref(events), reservation.instance_id(), reservation.serial(), child, sink).detach();
}

void stop_session(std::string_view instance_id) {
  if (const auto child = forget(instance_id, std::nullopt)) platform::end_child_tree(*child);
  clear_presence();
}

bool any_session_running() {
  std::lock_guard lock(table().mutex);
  return !table().sessions.empty();
}

std::vector<std::string> running_instance_ids() {
  std::lock_guard lock(table().mutex);
  std::vector<std::string> ids;
  for (const auto& [id, session] : table().sessions) ids.push_back(id);
  return ids;
}

std::vector<std::pair<std::string, unsigned long>> running_processes() {
  std::lock_guard lock(table().mutex);
  std::vector<std::pair<std::string, unsigned long>> processes;
  for (const auto& [id, session] : table().sessions)
    if (session.child) processes.emplace_back(id, session.child->pid);
  return processes;
}

std::string clean_line(std::string_view line, std::string_view access_token) {
  auto text = base::to_valid_utf8(line);
  // A short token would mask ordinary words; real ones are hundreds of characters long.
  if (access_token.size() >= 8) text = base::replace_all(text, access_token, "********");
  return text;
}

}  // namespace core::game::launch
