#include "core/game/launch/sessions.hpp"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "base/json.hpp"
#include "base/paths.hpp"
#include "base/tasks.hpp"
#include "base/text.hpp"
#include "core/game/launch/presence.hpp"
#include "core/instance/store.hpp"

namespace core::game::launch {

namespace {

constexpr std::string_view masked = "********";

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

// The two readers write one file, each line whole. The lines of one read are cleaned into one buffer
// as the JSON texts of their events and leave together, each copied once on its way.
class LogSink {
 public:
  LogSink(base::Events& events, std::string instance_id, GameOutput output)
      : events_(events), event_("log_" + instance_id), token_(std::move(output.access_token)) {
    if (output.log_file) file_.open(base::to_path(*output.log_file), std::ios::binary | std::ios::trunc);
  }

  void lines(std::span<const std::string_view> raw) {
    std::string cleaned;  // the lines one after another, for the log file
    std::string encoded;
    std::vector<std::size_t> ends;
    ends.reserve(raw.size());
    for (const auto line : raw) {
      const auto start = cleaned.size();
      append_clean_line(cleaned, line, token_);
      base::append_json_string(encoded, std::string_view(cleaned).substr(start));
      cleaned.push_back('\n');
      ends.push_back(encoded.size());
    }
    {
      std::lock_guard lock(mutex_);
      if (file_) file_.write(cleaned.data(), static_cast<std::streamsize>(cleaned.size()));
    }
    std::vector<std::string_view> payloads;
    payloads.reserve(ends.size());
    std::size_t start = 0;
    for (const auto end : ends) {
      payloads.push_back(std::string_view(encoded).substr(start, end - start));
      start = end;
    }
    events_.emit_json_each(event_, payloads);
  }

  void line(std::string_view raw) { lines(std::span(&raw, 1)); }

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

// The game's two streams, read each on a thread of its own. The game has ended when its own process has;
// a process it started may hold the streams open and go on writing. What comes after the game's end is
// read while it still brings lines, for at most `leftover_limit`: one that holds them silently for
// `quiet` is let be sooner. Then the end is told, and nothing more of the streams is shown or kept: each
// is closed at its next line, which leaves a writer that goes on without a reader.
class StreamReaders {
 public:
  static constexpr auto quiet = std::chrono::seconds(2);
  static constexpr auto leftover_limit = std::chrono::seconds(5);

  explicit StreamReaders(std::shared_ptr<LogSink> sink) : sink_(std::move(sink)) {}

  // A reader that cannot start counts as ended at once.
  static base::Result<void> start(const std::shared_ptr<StreamReaders>& readers, platform::ChildStream stream) {
    auto started = base::spawn([readers, stream] {
      platform::read_line_blocks(stream, [&](auto lines) { return readers->heard(lines); });
      readers->ended();
    });
    if (!started) readers->ended();
    return started;
  }

  // Called once the game has ended.
  void settle() {
    std::unique_lock lock(mutex_);
    last_heard_ = std::chrono::steady_clock::now();
    const auto limit = last_heard_ + leftover_limit;
    for (;;) {
      const auto until = std::min(last_heard_ + quiet, limit);
      if (open_ == 0 || std::chrono::steady_clock::now() >= until) break;
      changed_.wait_until(lock, until);
    }
    settled_ = true;
  }

 private:
  // Lines are handed on under the lock, so that none reaches the log once the end is told.
  platform::Reading heard(std::span<const std::string_view> lines) {
    std::lock_guard lock(mutex_);
    if (settled_) return platform::Reading::stop;
    sink_->lines(lines);
    last_heard_ = std::chrono::steady_clock::now();
    changed_.notify_all();
    return platform::Reading::go_on;
  }

  void ended() {
    std::lock_guard lock(mutex_);
    --open_;
    changed_.notify_all();
  }

  std::shared_ptr<LogSink> sink_;
  std::mutex mutex_;
  std::condition_variable changed_;
  int open_ = 2;
  bool settled_ = false;
  std::chrono::steady_clock::time_point last_heard_ = std::chrono::steady_clock::now();
};

void watch(base::Events& events, std::string instance_id, std::uint64_t serial, platform::Child child,
           std::shared_ptr<LogSink> sink) {
  const auto started = std::chrono::steady_clock::now();
  const auto readers = std::make_shared<StreamReaders>(sink);
  // A game whose output nobody reads would stop once its pipe is full: without its readers it ends.
  for (const auto stream : {child.output, child.errors}) {
    if (auto reading = StreamReaders::start(readers, stream); !reading) {
      sink->line("[Pellisar] " + reading.error().display());
      platform::end_child_tree(child);
    }
  }
  platform::wait_for_child(child);
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - started);
  readers->settle();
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

base::Result<void> run_session(base::Events& events, Reservation reservation, platform::Child child,
                               GameOutput output) {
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
  auto watching = base::spawn([&events, id = reservation.instance_id(), serial = reservation.serial(), child, sink] {
    watch(events, id, serial, child, sink);
  });
  if (!watching) {
    // A game without its watcher would be nobody's: it ends, and the launch fails.
    platform::end_child_tree(child);
    platform::wait_for_child(child);
    forget(reservation.instance_id(), reservation.serial());
    return base::fail(std::move(watching).error());
  }
  return {};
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

void append_clean_line(std::string& out, std::string_view line, std::string_view access_token) {
  const auto start = out.size();
  if (base::is_valid_utf8(line))
    out.append(line);
  else
    out.append(base::to_valid_utf8(line));
  // A short token would mask ordinary words; real ones are hundreds of characters long.
  if (access_token.size() < 8) return;
  for (auto found = out.find(access_token, start); found != std::string::npos;
       found = out.find(access_token, found + masked.size()))
    out.replace(found, access_token.size(), masked);
}

std::string clean_line(std::string_view line, std::string_view access_token) {
  std::string text;
  append_clean_line(text, line, access_token);
  return text;
}

}  // namespace core::game::launch
