#pragma once
// What every window back end does the same way, whatever its browser view: a page's call answered
// once, work handed to the main thread and waited for, the notice after a create call, and when the
// program ends.

#include <atomic>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <utility>

#include "webhost/bridge.hpp"
#include "webhost/commands.hpp"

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
  void resolve(const Json& value) override {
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

}  // namespace webhost
