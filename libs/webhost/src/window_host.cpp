/*
 * Keeps the open windows by label and carries events, replies and window calls to them. Senders
 * build their message on the calling thread, then go through on_main to the thread that owns the
 * windows, where the label is looked up and a script is run in the page. Calls that need an answer
 * wait for that thread instead. Closing windows and exit share running_ and exit_requested_, which
 * decide whether a loop has to be stopped or must not be started.
 */
#include "webhost/window_host.hpp"

#include <fmt/format.h>

namespace webhost {

std::pair<std::string, std::string> creation_notice(std::string_view label, const base::Result<void>& opened) {
  Json payload = {{"label", std::string(label)}};
  if (!opened) payload["error"] = opened.error().inner();
  return {std::string(opened ? window_created_event : window_error_event), payload.dump()};
}

namespace {

base::Error not_found(std::string_view label) {
  return base::Error::message(fmt::format("window `{}` not found", label));
}

}  // namespace

WindowHost::WindowHost(const AppConfig& config, const CommandTable& table, const HostCommands& host_commands)
    : config_(config), table_(table), host_commands_(host_commands) {}

WindowHost::~WindowHost() = default;

// On the main thread the work is done before this returns; from another thread it is queued and
// may run after the caller has gone. Work passed in must therefore own its data, which is why the
// callers copy labels and messages into their lambdas.
void WindowHost::on_main(std::function<void()> work) {
  if (is_main_thread()) return work();
  post(std::move(work));
}

// The window stays owned by windows_, so the pointer holds only until its entry is erased.
HostWindow* WindowHost::find_window(std::string_view label) {
  const auto found = windows_.find(label);
  return found == windows_.end() ? nullptr : found->second.get();
}

base::Result<void> WindowHost::refuse_taken_label(std::string_view label) {
  if (!find_window(label)) return {};
  return base::fail(base::Error::message(fmt::format("a window labelled `{}` already exists", label)));
}

// The development server is set before the first window opens, so that the windows can load from
// it. A window that fails to open ends the start before the setup hook runs. The result is false
// when exit was called by then, and the caller should not enter the loop.
base::Result<bool> WindowHost::start(const SetupHook& setup) {
  if (!config_.development_server.empty()) serve_pages_from(config_.development_server);
  for (const auto& options : config_.windows) TRY_VOID(open_window(options));
  if (setup) setup(*this);
  return !exit_requested_;
}

void WindowHost::on_page_message(const HostWindow& window, std::string_view text) {
  handle_page_message(window.label, PageOrigin::own_pages, text, config_, table_, host_commands_, *this);
}

void WindowHost::create_window(const WindowOptions& options) {
  // After the create call's own answer, so that a page that awaits the call before it listens still hears it.
  auto [event, payload] = creation_notice(options.label, open_window(options));
  // post, not on_main, which would run the work at once when already on the main thread.
  post([this, event, payload] { emit_json(event, payload); });
}

void WindowHost::remove_window(std::string_view label) {
  if (const auto found = windows_.find(label); found != windows_.end()) {
    if (found->first == "main") main_closed_ = true;
    // The label is copied into the payload before the erase destroys the key. The event goes out
    // after it, so the removed window is not among the receivers.
    const Json payload = {{"label", found->first}};
    windows_.erase(found);
    emit_json(window_destroyed_event, payload.dump());
  }
  end_when_no_window_shows();
}

void WindowHost::end_when_no_window_shows() {
  // Until the loop runs, having no visible window is no reason to end.
  if (!running_) return;
  bool shows = false;
  for (const auto& [label, window] : windows_) shows = shows || window->is_visible();
  if (program_should_end(main_closed_, !windows_.empty(), shows)) exit(0);
}

// The window is looked up when the work runs, not when it is queued, as it may have closed in
// between. A message for a window that is gone or shows a foreign page is dropped.
void WindowHost::deliver(std::string_view label, std::string message) {
  on_main([this, label = std::string(label), message = std::move(message)] {
    auto* window = find_window(label);
    if (!window || !window->shows_own_page()) return;
    window->run_script(delivery_script(window->secret, message));
  });
}

void WindowHost::emit_json(std::string_view event, std::string_view payload) {
  // The message is built before the hop, because both views may end with the call. Inside, deliver
  // is already on the main thread and runs at once.
  on_main([this, message = event_message(event, payload)] {
    for (const auto& [label, window] : windows_) deliver(label, message);
  });
}

// One script for the lot in each window: every script the view runs costs a trip to its page.
void WindowHost::emit_json_each(std::string_view event, std::span<const std::string_view> payloads) {
  std::vector<std::string> messages;
  messages.reserve(payloads.size());
  for (const auto payload : payloads) messages.push_back(event_message(event, payload));
  on_main([this, messages = std::move(messages)] {
    for (const auto& [label, window] : windows_) {
      if (!window->shows_own_page()) continue;
      std::string script;
      // The script is built anew for each window because it carries that window's secret; the
      // messages keep the order of the payloads.
      for (const auto& message : messages) script += delivery_script(window->secret, message);
      window->run_script(script);
    }
  });
}

void WindowHost::emit_to(std::string_view label, std::string_view event, std::string_view payload) {
  deliver(label, event_message(event, payload));
}

// The reply holds the label and not the window, so an answer that comes after the window has
// closed is simply dropped. It also holds this host, which must outlive it.
std::shared_ptr<Reply> WindowHost::reply_to(std::string_view label, const Json& id) {
  return std::make_shared<PageReply>(
      id, [this, label = std::string(label)](std::string message) { deliver(label, std::move(message)); });
}

bool WindowHost::has_window(std::string_view label) {
  // Capturing by reference works here because the call waits until the lambda has run.
  return on_main_and_wait<bool>([&] { return find_window(label) != nullptr; });
}

bool WindowHost::is_maximized(std::string_view label) {
  return on_main_and_wait<bool>([&] {
    auto* window = find_window(label);
    return window && window->state(WindowState::maximized) == true;
  });
}

// Waits until the action has been passed on; an unknown label is ignored without an error.
void WindowHost::window_action(std::string_view label, WindowAction action) {
  on_main_and_wait<bool>([&] {
    auto* window = find_window(label);
    if (window) window->act(action);
    return window != nullptr;
  });
}

void WindowHost::exit(int code) {
  on_main([this, code] {
    exit_code_ = code;
    exit_requested_ = true;
    // Before the loop runs, only the request is noted, and start reports it. Clearing running_
    // first keeps a second exit, or a window closing during the shutdown, from quitting the loop
    // again.
    if (running_) {
      running_ = false;
      quit_loop(code);
    }
  });
}

std::vector<std::string> WindowHost::window_labels() {
  std::vector<std::string> out;
  for (const auto& [label, window] : windows_) out.push_back(label);
  return out;
}

// Unlike has_window, this looks the window up on the calling thread, as do window_labels, set_size
// and set_position, so they belong on the main thread.
base::Result<Json> WindowHost::window_state(std::string_view label, WindowState state) {
  auto* window = find_window(label);
  if (!window) return base::fail(not_found(label));
  return window->state(state);
}

base::Result<void> WindowHost::set_size(std::string_view label, const Extent& size) {
  auto* window = find_window(label);
  if (!window) return base::fail(not_found(label));
  window->resize(size);
  return {};
}

base::Result<void> WindowHost::set_position(std::string_view label, const Point& position) {
  auto* window = find_window(label);
  if (!window) return base::fail(not_found(label));
  window->move_to(position);
  return {};
}

// The callback goes through deliver, so it may be called from any thread, but not after this host
// is gone.
GlobalShortcutKeys::Notify WindowHost::shortcut_notice() {
  return [this](const std::string& label, const std::string& text, ShortcutState state) {
    deliver(label, shortcut_message(text, state));
  };
}

// The shortcut calls go straight to shortcuts_, which must be set before the first of them.
base::Result<void> WindowHost::register_shortcut(const Accelerator& accelerator, std::string text, std::string label) {
  return shortcuts_->add(accelerator, std::move(text), std::move(label));
}

base::Result<void> WindowHost::unregister_shortcut(const Accelerator& accelerator) {
  return shortcuts_->remove(accelerator);
}

bool WindowHost::is_shortcut_registered(const Accelerator& accelerator) { return shortcuts_->has(accelerator); }

}  // namespace webhost
