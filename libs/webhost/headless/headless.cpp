/*
 * Runs the application's commands without a window: JSON objects, one per line on standard input,
 * become calls, and answers, events and dialog questions leave as JSON lines on standard output.
 * The reading thread offers a call to the host commands first, then to the command table;
 * synchronous commands are queued for a second thread, the others are dispatched where they were
 * read. A command that asks a dialog blocks its thread until the reader passes on the matching
 * answer or the input ends. At the end of input the queue is drained and open calls are waited for
 * before the exit code is returned.
 */
#include "webhost/headless.hpp"

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <functional>
#include <iostream>
#include <map>
#include <mutex>
#include <span>
#include <thread>

#include <fmt/format.h>

#include "base/paths.hpp"
#include "platform/files.hpp"

namespace webhost {

namespace {

// Several threads write here, so the lock keeps each line whole. The flush after each write lets a
// reader on a pipe see it at once.
class Output {
 public:
  void line(const Json& message) { line_text(base::to_compact(message)); }

  void line_text(std::string_view text) {
    std::lock_guard guard(lock_);
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
  }

  // Lines that end in their line breaks, written in one go.
  void lines_text(std::string_view text) {
    std::lock_guard guard(lock_);
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
  }

 private:
  std::mutex lock_;
};

class HeadlessApp final : public App {
 public:
  explicit HeadlessApp(Output& output) : output_(output) {}

  // The payload is spliced in as finished JSON, so it must be valid and free of line breaks: event
  // `tick` with payload `3` gives {"event":"tick","payload":3}.
  void emit_json(std::string_view event, std::string_view payload) override {
    output_.line_text(fmt::format(R"({{"event":{},"payload":{}}})", Json(event).dump(), payload));
  }

  void emit_json_each(std::string_view event, std::span<const std::string_view> payloads) override {
    const auto head = fmt::format(R"({{"event":{},"payload":)", Json(event).dump());
    std::string text;
    std::size_t size = 0;
    // The 2 is for the closing brace and the line break: for `tick` and `3` that is 26 + 1 + 2 =
    // 29 bytes.
    for (const auto payload : payloads) size += head.size() + payload.size() + 2;
    text.reserve(size);
    for (const auto payload : payloads) text.append(head).append(payload).append("}\n");
    output_.lines_text(text);
  }

  // Blocks until the dialog is answered, so it must not run on the thread that reads the input,
  // which alone delivers answers.
  std::optional<std::filesystem::path> ask(const base::DialogRequest& request) override {
    // Indexed by the number of `request.kind`, so the order must follow that of base::DialogKind.
    static constexpr const char* kinds[] = {"open", "folder", "save", "message", "confirm"};
    Json filters = Json::array();
    for (const auto& filter : request.filters)
      filters.push_back({{"name", filter.name}, {"extensions", filter.extensions}});
    std::unique_lock guard(lock_);
    if (input_ended_) return std::nullopt;
    const int id = next_dialog_++;
    // Entered before the question is printed, since an answer may come before the wait begins and
    // answer_dialog drops unknown ids.
    pending_[id] = std::nullopt;
    guard.unlock();
    output_.line({{"dialog", id},
                  {"kind", kinds[static_cast<int>(request.kind)]},
                  {"title", request.title},
                  {"defaultName", request.default_name},
                  {"filters", filters},
                  {"text", request.text}});
    guard.lock();
    answered_.wait(guard, [&] { return input_ended_ || pending_[id].has_value(); });
    auto answer = pending_[id];
    pending_.erase(id);
    if (!answer || answer->empty()) return std::nullopt;
    // A message or a question has no path to answer: any text agrees.
    if (request.kind == base::DialogKind::message || request.kind == base::DialogKind::question)
      return std::filesystem::path();
    return base::to_path(*answer);
  }

  void answer_dialog(int id, const Json& path) {
    std::lock_guard guard(lock_);
    if (!pending_.contains(id)) return;
    // An empty text stands for a cancelled dialog, as null does on the wire.
    pending_[id] = path.is_string() ? path.get<std::string>() : std::string();
    // Dialogs on several threads share this condition, so all are woken and each checks its own
    // id.
    answered_.notify_all();
  }

  void end_input() {
    std::lock_guard guard(lock_);
    input_ended_ = true;
    answered_.notify_all();
  }

  bool has_window(std::string_view) override { return false; }
  void window_action(std::string_view, WindowAction) override {}
  bool is_maximized(std::string_view) override { return false; }

  void exit(int code) override {
    std::fflush(stdout);
    std::fflush(stderr);
    // _Exit runs no destructors and need not flush stdio, hence the two flushes; other threads may
    // still be working.
    std::_Exit(code);
  }

  Output& output() { return output_; }

 private:
  Output& output_;
  std::mutex lock_;
  std::condition_variable answered_;
  std::map<int, std::optional<std::string>> pending_;
  // Starts at 1, so an answer without a usable id, read as 0, matches no dialog.
  int next_dialog_ = 1;
  bool input_ended_ = false;
};

// Counts the calls still waiting for their answer, so that the end of input waits for them.
class InFlight {
 public:
  void begin() {
    std::lock_guard guard(lock_);
    ++count_;
  }
  void end() {
    std::lock_guard guard(lock_);
    if (--count_ == 0) idle_.notify_all();
  }
  void wait_idle() {
    std::unique_lock guard(lock_);
    idle_.wait(guard, [&] { return count_ == 0; });
  }

 private:
  std::mutex lock_;
  std::condition_variable idle_;
  int count_ = 0;
};

// Gives each call exactly one answer: the first to set `answered_` writes the line, and the
// destructor answers if nobody did. The call counts as in flight until the destructor has written,
// so wait_idle cannot return before its line is out.
class LineReply final : public Reply {
 public:
  LineReply(Output& output, InFlight& in_flight, Json id) : output_(output), in_flight_(in_flight), id_(std::move(id)) {
    in_flight_.begin();
  }
  ~LineReply() override {
    if (!answered_.exchange(true)) output_.line({{"id", id_}, {"error", "command ended without an answer"}});
    in_flight_.end();
  }
  void resolve(const base::OrderedJson& value) override {
    if (answered_.exchange(true)) return;
    output_.line_text(fmt::format(R"({{"id":{},"result":{}}})", base::to_compact(id_), base::to_compact(value)));
  }
  void reject(const Json& value) override {
    if (answered_.exchange(true)) return;
    output_.line({{"id", id_}, {"error", value}});
  }

 private:
  Output& output_;
  InFlight& in_flight_;
  Json id_;
  std::atomic<bool> answered_{false};
};

// Runs the synchronous commands one after another, as the window's main thread does, so that the
// thread reading the input stays free to take the answer of a dialog that one of them asks.
class MainThread {
 public:
  MainThread() : thread_([this] { run(); }) {}
  ~MainThread() { finish(); }

  void post(std::function<void()> work) {
    std::lock_guard guard(lock_);
    queue_.push_back(std::move(work));
    ready_.notify_one();
  }

  // Runs what was posted, then ends the thread.
  void finish() {
    {
      std::lock_guard guard(lock_);
      finishing_ = true;
      ready_.notify_one();
    }
    if (thread_.joinable()) thread_.join();
  }

 private:
  void run() {
    for (;;) {
      std::unique_lock guard(lock_);
      ready_.wait(guard, [&] { return finishing_ || !queue_.empty(); });
      // Reached with an empty queue only when finishing, so work already posted is still run.
      if (queue_.empty()) return;
      auto work = std::move(queue_.front());
      queue_.pop_front();
      // Unlocked while the work runs, so that the reader can go on posting.
      guard.unlock();
      work();
    }
  }

  std::mutex lock_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> queue_;
  bool finishing_ = false;
  // Declared last: the thread starts in the constructor and uses the members above at once.
  std::thread thread_;
};

}  // namespace

int run_headless(const CommandTable& table, const HostCommands& host_commands) {
  platform::use_binary_standard_streams();
  std::ios::sync_with_stdio(false);
  // Never destroyed: work that runs detached from any call (an install, a game's output) may still
  // send events while the program ends. The static pointers keep them reachable, not leaked.
  static Output* const output_host = new Output;
  static HeadlessApp* const app_host = new HeadlessApp(*output_host);
  Output& output = *output_host;
  HeadlessApp& app = *app_host;
  InFlight in_flight;
  // Declared after `in_flight`, so it is destroyed first, while the counter that queued calls
  // refer to still exists.
  MainThread main_thread;
  std::string line;
  while (std::getline(std::cin, line)) {
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    auto parsed = base::parse_json(line);
    if (!parsed || !parsed->value.is_object()) {
      // Goes to stderr to keep stdout to JSON lines.
      std::fprintf(stderr, "[headless] not a JSON object: %s\n", line.c_str());
      continue;
    }
    Json& message = parsed->value;
    if (message.contains("dialog")) {
      app.answer_dialog(message.value("dialog", 0), message.value("path", Json(nullptr)));
      continue;
    }
    Call call;
    call.command = message.value("command", "");
    call.args = message.value("args", Json::object());
    // The default above covers only a missing key; an explicit null comes through and is replaced
    // here.
    if (call.args.is_null()) call.args = Json::object();
    call.window = message.value("window", "main");
    call.reply = std::make_shared<LineReply>(output, in_flight, message.value("id", Json(nullptr)));
    if (host_commands && host_commands(call, app)) continue;
    // Name and reply are copied because dispatch takes the call by move, and a failed dispatch
    // still needs both.
    const std::string name = call.command;
    auto reply = call.reply;
    if (table.kind(name) == CommandKind::sync) {
      main_thread.post([&table, &app, call = std::move(call)]() mutable { table.dispatch(std::move(call), app); });
      continue;
    }
    if (!table.dispatch(std::move(call), app)) reply->reject(fmt::format("Command {} not found", name));
  }
  // Must come before finish(): a synchronous command waiting in ask() would otherwise never
  // return, and the join would hang.
  app.end_input();
  main_thread.finish();
  in_flight.wait_idle();
  return 0;
}

}  // namespace webhost
