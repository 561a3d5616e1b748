#pragma once
// What every window back end does the same way, whatever its browser view: the table of windows by
// label, a page's call answered once, messages and events delivered on the main thread, work handed
// to the main thread and waited for, the notice after a create call, the shortcuts, and when the
// program ends. A back end adds its windows, its loop and its dialogs.

#include <atomic>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "webhost/backend.hpp"
#include "webhost/bridge.hpp"
#include "webhost/commands.hpp"
#include "webhost/config.hpp"
#include "webhost/run.hpp"

namespace webhost {

// Answers one call exactly once, through `send`; a call dropped unanswered is rejected, and one
// without an id (the opener's link clicks) is never answered.
class PageReply final : public Reply {
 public:
  using Send = std::function<void(std::string message)>;
  PageReply(Json id, Send send) : id_(std::move(id)), send_(std::move(send)) {}
  ~PageReply() override {
    if (!answered_.exchange(true)) send(rejection_message(id_, "command ended without an answer"));
  }
  void resolve(const base::OrderedJson& value) override {
    if (!answered_.exchange(true)) send(reply_message(id_, value));
  }
  void reject(const Json& value) override {
    if (!answered_.exchange(true)) send(rejection_message(id_, value));
  }

 private:
  void send(std::string message) {
    if (!id_.is_null()) send_(std::move(message));
  }

  Json id_;
  Send send_;
  std::atomic<bool> answered_{false};
};

// Runs `work` on the main thread through `post` and waits for its value; at once when called there.
// The promise is shared with the main thread's side: the waiting thread may wake and return while
// set_value is still finishing there.
template <typename T>
T on_main_and_wait(bool on_main_thread, const std::function<void(std::function<void()>)>& post,
                   const std::function<T()>& work) {
  if (on_main_thread) return work();
  auto done = std::make_shared<std::promise<T>>();
  auto result = done->get_future();
  post([done, &work] { done->set_value(work()); });
  return result.get();
}

// The event and payload that tell the pages how a create call went: window-created, or window-error
// with the reason.
std::pair<std::string, std::string> creation_notice(std::string_view label, const base::Result<void>& opened);

// Once `main` is gone the program lives only while a window still shows; hidden ones (a hidden
// overlay) do not keep it alive.
inline bool program_should_end(bool main_closed, bool windows_left, bool any_window_shows) {
  return (main_closed || !windows_left) && !any_window_shows;
}

// One window as the shared host sees it; each back end's window derives from it. Called on the main
// thread only.
struct HostWindow {
  virtual ~HostWindow() = default;

  std::string label;
  std::string secret;  // held by the bridge of this window's page alone
  // Opened on the application's pages: the top frame may not navigate elsewhere.
  bool stays_on_own_pages = false;

  virtual bool shows_own_page() const = 0;
  // Runs a script in the top frame of the page.
  virtual void run_script(const std::string& script) = 0;
  virtual bool is_visible() const = 0;
  virtual void act(WindowAction action) = 0;
  virtual Json state(WindowState state) const = 0;
  virtual void resize(const Extent& size) = 0;
  virtual void move_to(const Point& position) = 0;
};

// The system-wide shortcuts of a back end; presses and releases are told through a Notify.
class GlobalShortcutKeys {
 public:
  using Notify = std::function<void(const std::string& label, const std::string& text, ShortcutState state)>;
  virtual ~GlobalShortcutKeys() = default;
  virtual base::Result<void> add(const Accelerator& accelerator, std::string text, std::string label) = 0;
  virtual base::Result<void> remove(const Accelerator& accelerator) = 0;
  virtual bool has(const Accelerator& accelerator) const = 0;
};

class WindowHost : public Backend {
 public:
  WindowHost(const AppConfig& config, const CommandTable& table, const HostCommands& host_commands);
  ~WindowHost() override;

  // App
  void emit_json(std::string_view event, std::string_view payload) override;
  void emit_json_each(std::string_view event, std::span<const std::string_view> payloads) override;
  bool has_window(std::string_view label) override;
  void window_action(std::string_view label, WindowAction action) override;
  bool is_maximized(std::string_view label) override;
  void exit(int code) override;

  // Backend
  std::shared_ptr<Reply> reply_to(std::string_view label, const Json& id) override;
  void create_window(const WindowOptions& options) override;
  std::vector<std::string> window_labels() override;
  base::Result<Json> window_state(std::string_view label, WindowState state) override;
  base::Result<void> set_size(std::string_view label, const Extent& size) override;
  base::Result<void> set_position(std::string_view label, const Point& position) override;
  void emit_to(std::string_view label, std::string_view event, std::string_view payload) override;
  base::Result<void> register_shortcut(const Accelerator& accelerator, std::string text, std::string label) override;
  base::Result<void> unregister_shortcut(const Accelerator& accelerator) override;
  bool is_shortcut_registered(const Accelerator& accelerator) override;

  // Hands a message to the page of `label`, from any thread; dropped when that window shows no page of ours.
  void deliver(std::string_view label, std::string message);

  const AppConfig& config() const { return config_; }

 protected:
  // The thread that made the host runs its loop.
  bool is_main_thread() const { return std::this_thread::get_id() == main_thread_; }
  // Work queued to the loop's next turn.
  virtual void post(std::function<void()> work) = 0;
  // Makes the window and its view and adds it to `windows_`; fails for a taken label.
  virtual base::Result<void> open_window(const WindowOptions& options) = 0;
  // Ends the running loop.
  virtual void quit_loop(int code) = 0;

  // At once on the main thread, else queued to it.
  void on_main(std::function<void()> work);
  template <typename T>
  T on_main_and_wait(std::function<T()> work) {
    return webhost::on_main_and_wait<T>(
        is_main_thread(), [this](auto queued) { on_main(std::move(queued)); }, work);
  }

  HostWindow* find_window(std::string_view label);
  base::Result<void> refuse_taken_label(std::string_view label);
  // A message from the page that passed the back end's checks: its top frame, our origin, the secret.
  void on_page_message(const HostWindow& window, std::string_view text);
  // Opens the configured windows and runs the setup hook; false when the program is to end before its loop.
  base::Result<bool> start(const SetupHook& setup);
  // The window has been destroyed: the others hear of it, and the program may end.
  void remove_window(std::string_view label);
  void end_when_no_window_shows();
  // Presses and releases of the global shortcuts, for the page that registered them.
  GlobalShortcutKeys::Notify shortcut_notice();

  const std::thread::id main_thread_ = std::this_thread::get_id();
  const AppConfig& config_;
  const CommandTable& table_;
  const HostCommands& host_commands_;
  std::map<std::string, std::unique_ptr<HostWindow>, std::less<>> windows_;
  std::unique_ptr<GlobalShortcutKeys> shortcuts_;
  int exit_code_ = 0;
  bool running_ = false;
  bool main_closed_ = false;
  bool exit_requested_ = false;
};

}  // namespace webhost
