#pragma once
// Microsoft sign-in in a small browser window: the sign-in page sends the browser back to a listener on
// this machine with an authorization code, which becomes a game session. One sign-in runs at a time,
// and its outcome waits in a slot until the page takes it.

#include <chrono>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "base/result.hpp"
#include "config/records.hpp"
#include "platform/loopback.hpp"

namespace core::auth {

inline constexpr std::string_view sign_in_window_label = "velk-ms-oauth";
inline constexpr std::string_view sign_in_running_text = "Уже выполняется вход Microsoft";
inline constexpr std::string_view sign_in_timeout_text = "Время ожидания входа истекло";
inline constexpr std::string_view sign_in_closed_text = "Вход Microsoft отменён: окно входа закрыто";

// The window the page opens on the sign-in address.
class SignInWindow {
 public:
  virtual ~SignInWindow() = default;
  virtual bool is_open() = 0;
  virtual void close() = 0;
};

// An account, or the text the page shows.
using SignInOutcome = std::expected<config::AccountInfo, std::string>;

// Watches the sign-in window: the attempt ends once the window the page opened for it has closed. A
// window left open by an earlier attempt is closed by the page first and does not count.
class WindowWatch {
 public:
  explicit WindowWatch(bool open_at_start) : phase_(open_at_start ? Phase::earlier_window : Phase::not_yet_open) {}
  // True once the user has closed the window of this attempt.
  bool closed(bool open_now);

 private:
  enum class Phase { earlier_window, not_yet_open, open };
  Phase phase_;
};

struct CodeWait {
  std::string state;
  std::chrono::steady_clock::time_point deadline;
  // Asked between waits; true ends the wait.
  std::function<bool()> cancelled = [] { return false; };
};

// Answers requests on the listener until our callback arrives: its code, or the refusal the sign-in
// page sent. Other requests are answered "not found" and do not disturb the wait.
base::Result<std::string> wait_for_authorization_code(platform::LoopbackListener& listener, const CodeWait& wait);

class BrowserSignIn {
 public:
  // Starts a sign-in and answers the address for the sign-in window; the failure is a plain text.
  base::Result<std::string> prepare(std::shared_ptr<SignInWindow> window);
  // The finished sign-in's outcome, once; nullopt while there is none.
  std::optional<SignInOutcome> try_take();

 private:
  // What one sign-in's task owns.
  struct Attempt {
    std::shared_ptr<SignInWindow> window;
    platform::LoopbackListener listener;
    std::string redirect_uri;
    std::string verifier;
    std::string state;
    bool window_open_at_start = false;
  };
  void run(Attempt& attempt);

  std::mutex running_lock_;
  bool running_ = false;
  std::mutex result_lock_;
  std::optional<SignInOutcome> result_;
};

// The one browser sign-in of the process.
BrowserSignIn& browser_sign_in();

}  // namespace core::auth
