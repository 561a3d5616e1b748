#pragma once
// Microsoft sign-in in a small browser window: the sign-in page sends the browser back to a listener on
// this machine with an authorization code, which becomes a game session. One sign-in runs at a time,
// and its outcome waits in a slot until the page takes it.

#include <atomic>
#include <chrono>
#include <condition_variable>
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

inline constexpr std::string_view sign_in_running_text = "Уже выполняется вход Microsoft";
inline constexpr std::string_view sign_in_timeout_text = "Время ожидания входа истекло";
inline constexpr std::string_view sign_in_closed_text = "Вход Microsoft отменён: окно входа закрыто";

// An account, or the text the page shows.
using SignInOutcome = std::expected<config::AccountInfo, std::string>;

// Follows the sign-in window through the page's looks at it: the attempt ends once the window that
// opened for it has closed. A host without windows never shows one, and the attempt waits on.
class WindowWatch {
 public:
  // True once the window, seen open before, is closed now.
  bool closed(bool open_now);

 private:
  bool seen_open_ = false;
};

struct CodeWait {
  std::string state;
  std::chrono::steady_clock::time_point deadline;
  // Asked between waits; true ends the wait.
  std::function<bool()> cancelled = [] { return false; };
};

// Answers requests on the listener until our callback arrives: its code, or the refusal the sign-in
// page sent. Other requests are answered "not found" and do not disturb the wait; each connection is
// served on its own, so one that sends nothing never holds up the browser behind it.
base::Result<std::string> wait_for_authorization_code(platform::LoopbackListener& listener, const CodeWait& wait);

// How long one sign-in may take in all: the wait for the browser, the code's exchange and the chain.
inline constexpr auto sign_in_limit = std::chrono::seconds(900);

// Turns the code the browser brought back into an account: the token request and the chain.
using CodeExchange =
    std::function<base::Result<config::AccountInfo>(std::string code, std::string redirect_uri, std::string verifier)>;
base::Result<config::AccountInfo> exchange_code(std::string code, std::string redirect_uri, std::string verifier);

class BrowserSignIn {
 public:
  explicit BrowserSignIn(std::chrono::steady_clock::duration limit = sign_in_limit,
                         CodeExchange exchange = exchange_code)
      : limit_(limit), exchange_(std::move(exchange)) {}
  BrowserSignIn(const BrowserSignIn&) = delete;
  BrowserSignIn& operator=(const BrowserSignIn&) = delete;
  // Ends a running sign-in and waits for its task, which still reaches into this object.
  ~BrowserSignIn();

  // Starts a sign-in and answers the address for the sign-in window; the failure is a plain text.
  // A running sign-in whose window the user has closed gives way to the new one, also when the page
  // stopped asking for its outcome. `close_window` closes the sign-in window once the sign-in has
  // ended, before its outcome waits for the page.
  base::Result<std::string> prepare(bool window_open, std::function<void()> close_window = {});
  // The finished sign-in's outcome, once; nullopt while there is none. The page asks every few hundred
  // milliseconds, and tells each time whether the sign-in window is still open.
  std::optional<SignInOutcome> try_take(bool window_open);

 private:
  // What one sign-in's task owns.
  struct Attempt {
    platform::LoopbackListener listener;
    std::string redirect_uri;
    std::string verifier;
    std::string state;
    std::function<void()> close_window;
  };
  void run(Attempt& attempt);
  // True once the window of the running sign-in was seen open and is closed now.
  bool window_gone(bool window_open);

  std::mutex running_lock_;
  std::condition_variable finished_;
  bool running_ = false;
  std::mutex result_lock_;
  std::optional<SignInOutcome> result_;
  WindowWatch window_watch_;
  std::atomic<bool> window_closed_ = false;
  const std::chrono::steady_clock::duration limit_;
  const CodeExchange exchange_;
};

// The one browser sign-in of the process.
BrowserSignIn& browser_sign_in();

}  // namespace core::auth
