#include "core/auth/browser_signin.hpp"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>

#include <fmt/format.h>

#include "base/tasks.hpp"
#include "base/text.hpp"
#include "core/api/client.hpp"
#include "core/auth/endpoints.hpp"
#include "core/auth/exchange.hpp"
#include "core/auth/oauth.hpp"
#include "core/auth/xbox.hpp"

namespace core::auth {

namespace {

using namespace std::chrono_literals;

// How often the wait looks at the window and the clock.
constexpr auto watch_interval = 200ms;
// How long a new start waits for a sign-in whose window has closed; one that is exchanging its code
// by then finishes on its own.
constexpr auto ending_limit = 2s;
// A connection that has not sent its request line by then is not a browser coming back.
constexpr auto request_line_limit = 5s;
constexpr std::size_t request_buffer_size = 16384;

constexpr std::string_view done_page =
    "<!DOCTYPE html><html lang=\"en\"><head><meta charset=\"utf-8\"><title>Done</title></head>"
    "<body style=\"font-family:system-ui,sans-serif;text-align:center;padding:2rem;background:#141816;"
    "color:#e8eee8\"><p>Signed in. You can close this window.</p></body></html>";
constexpr std::string_view not_found_page = "Not found";

std::string http_reply(std::string_view status, std::string_view content_type, std::string_view body) {
  return fmt::format("HTTP/1.1 {}\r\nContent-Type: {}\r\nContent-Length: {}\r\nConnection: close\r\n\r\n{}", status,
                     content_type, body.size(), body);
}

// The request's first line, without its line ending; empty when the peer sent nothing in time.
std::string read_request_line(platform::LoopbackConnection& connection) {
  const auto until = std::chrono::steady_clock::now() + request_line_limit;
  std::string received;
  while (received.size() < request_buffer_size && received.find('\n') == std::string::npos) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    if (left <= 0ms) break;
    auto chunk = connection.read_some(request_buffer_size - received.size(), left);
    if (!chunk || chunk->empty()) break;
    received += *chunk;
  }
  std::string line = base::to_valid_utf8(received.substr(0, received.find('\n')));
  if (line.ends_with('\r')) line.pop_back();
  return line;
}

// The exchange within what is left of the sign-in's time. One that runs out is left to end on its own:
// its outcome is dropped, and the page is told that time ran out.
base::Result<config::AccountInfo> exchange_code_until(const CodeExchange& exchange_code,
                                                      std::chrono::steady_clock::time_point deadline, std::string code,
                                                      std::string redirect_uri, std::string verifier) {
  struct Exchange {
    std::mutex lock;
    std::condition_variable done;
    std::optional<base::Result<config::AccountInfo>> account;
  };
  auto exchange = std::make_shared<Exchange>();
  TRY_VOID(base::spawn([exchange, exchange_code, code = std::move(code), redirect_uri = std::move(redirect_uri),
                        verifier = std::move(verifier)]() mutable {
    auto account = exchange_code(std::move(code), std::move(redirect_uri), std::move(verifier));
    std::lock_guard guard(exchange->lock);
    exchange->account = std::move(account);
    exchange->done.notify_all();
  }));
  std::unique_lock guard(exchange->lock);
  if (!exchange->done.wait_until(guard, deadline, [&] { return exchange->account.has_value(); }))
    return base::fail(base::Error::message(std::string(sign_in_timeout_text)));
  return std::move(*exchange->account);
}

}  // namespace

base::Result<config::AccountInfo> exchange_code(std::string code, std::string redirect_uri, std::string verifier) {
  const auto client_id = TRY(microsoft_client_id());
  const auto token_client = sign_in_client();
  const auto answer = TRY(token_request(*token_client, {{"client_id", client_id},
                                                        {"scope", microsoft_scope},
                                                        {"code", code},
                                                        {"redirect_uri", redirect_uri},
                                                        {"grant_type", "authorization_code"},
                                                        {"code_verifier", verifier}}));
  if (base::find_text(answer, "error"))
    return base::fail(base::Error::custom(oauth_refusal("Microsoft token", answer, {code, verifier})));
  const auto access_token = base::find_text(answer, "access_token");
  if (!access_token) return base::fail(base::Error::custom("Microsoft: нет access_token"));
  const auto chain_client = sign_in_client();
  const auto session = TRY(xbox_minecraft_login(*chain_client, *access_token));
  return build_microsoft_account(session, base::text_at(answer, "refresh_token"));
}

bool WindowWatch::closed(bool open_now) {
  if (open_now) seen_open_ = true;
  return seen_open_ && !open_now;
}

namespace {

// The connections being served and what the first one that came back with our state answered.
// Each connection is served on its own, so that one that sends nothing holds up no other; they share
// this with the wait, which may end before they do.
struct Callbacks {
  static constexpr std::size_t most_at_once = 16;
  std::mutex lock;
  std::size_t serving = 0;
  std::optional<base::Result<std::string>> outcome;
};

void serve(const std::shared_ptr<Callbacks>& callbacks, platform::LoopbackConnection& connection,
           const std::string& state) {
  auto redirect = parse_oauth_redirect(read_request_line(connection), state);
  if (redirect && redirect->kind == RedirectKind::stray) {
    (void)connection.write_all(http_reply("404 Not Found", "text/plain; charset=utf-8", not_found_page));
    return;
  }
  std::lock_guard guard(callbacks->lock);
  if (callbacks->outcome) return;
  // The browser may have gone already; the sign-in goes on without its page.
  if (redirect) (void)connection.write_all(http_reply("200 OK", "text/html; charset=utf-8", done_page));
  callbacks->outcome = redirect ? base::Result<std::string>(redirect->code) : base::fail(std::move(redirect).error());
}

}  // namespace

base::Result<std::string> wait_for_authorization_code(platform::LoopbackListener& listener, const CodeWait& wait) {
  const auto callbacks = std::make_shared<Callbacks>();
  for (;;) {
    {
      std::lock_guard guard(callbacks->lock);
      if (callbacks->outcome) return std::move(*callbacks->outcome);
    }
    if (std::chrono::steady_clock::now() >= wait.deadline)
      return base::fail(base::Error::message(std::string(sign_in_timeout_text)));
    if (wait.cancelled()) return base::fail(base::Error::message(std::string(sign_in_closed_text)));
    auto accepted = listener.accept(watch_interval);
    if (!accepted) return base::fail(base::Error::custom(accepted.error().inner()));
    if (!*accepted) continue;
    auto connection = std::make_shared<platform::LoopbackConnection>(std::move(**accepted));
    {
      // Beyond a handful at once the connection is closed unread: a browser coming back is one of few.
      std::lock_guard guard(callbacks->lock);
      if (callbacks->serving >= Callbacks::most_at_once) continue;
      ++callbacks->serving;
    }
    const auto done = [callbacks] {
      std::lock_guard guard(callbacks->lock);
      --callbacks->serving;
    };
    // Without a thread of its own the connection is served here, as before a thread was given each.
    const auto started = base::spawn([callbacks, connection, state = wait.state, done] {
      serve(callbacks, *connection, state);
      done();
    });
    if (!started) {
      serve(callbacks, *connection, wait.state);
      done();
    }
  }
}

base::Result<std::string> BrowserSignIn::prepare(bool window_open, std::function<void()> close_window) {
  {
    std::unique_lock guard(running_lock_);
    if (running_ && window_gone(window_open)) {
      window_closed_ = true;
      finished_.wait_for(guard, ending_limit, [&] { return !running_; });
    }
    if (running_) return base::fail(base::Error::message(std::string(sign_in_running_text)));
    running_ = true;
  }
  {
    std::lock_guard guard(result_lock_);
    result_.reset();
    window_watch_ = WindowWatch();
    window_closed_ = false;
  }
  const auto stop = [&](base::Error error) {
    std::lock_guard guard(running_lock_);
    running_ = false;
    return base::fail(base::Error::message(error.inner()));
  };
  const auto client_id = microsoft_client_id();
  if (!client_id) return stop(client_id.error());
  auto listener = platform::LoopbackListener::open();
  if (!listener) return stop(listener.error());

  const auto redirect_uri = loopback_redirect_uri(listener->port());
  auto attempt = std::make_shared<Attempt>(Attempt{.listener = std::move(*listener),
                                                   .redirect_uri = redirect_uri,
                                                   .verifier = pkce_code_verifier(),
                                                   .state = oauth_state(),
                                                   .close_window = std::move(close_window)});
  const auto url = ms_authorize_url({.client_id = *client_id,
                                     .redirect_uri = attempt->redirect_uri,
                                     .code_challenge = pkce_code_challenge(attempt->verifier),
                                     .state = attempt->state});
  if (auto started = base::spawn([this, attempt] { run(*attempt); }); !started) return stop(started.error());
  return url;
}

void BrowserSignIn::run(Attempt& attempt) {
  const CodeWait wait{.state = attempt.state,
                      .deadline = std::chrono::steady_clock::now() + limit_,
                      .cancelled = [this] { return window_closed_.load(); }};
  auto code = wait_for_authorization_code(attempt.listener, wait);
  {
    // The port stops answering as soon as the browser has come back.
    auto closing = std::move(attempt.listener);
  }
  auto account =
      code ? exchange_code_until(exchange_, wait.deadline, std::move(*code), attempt.redirect_uri, attempt.verifier)
           : base::fail(code.error());
  // The sign-in window has done its part, whatever the outcome; it goes before the page hears of it.
  if (attempt.close_window) attempt.close_window();
  {
    std::lock_guard guard(result_lock_);
    result_ = account ? SignInOutcome(std::move(*account)) : std::unexpected(account.error().display());
  }
  // The outcome is stored before a new sign-in may start, so a page that sees it can start the next one.
  std::lock_guard guard(running_lock_);
  running_ = false;
  finished_.notify_all();
}

BrowserSignIn::~BrowserSignIn() {
  std::unique_lock guard(running_lock_);
  window_closed_ = true;
  finished_.wait(guard, [&] { return !running_; });
}

bool BrowserSignIn::window_gone(bool window_open) {
  std::lock_guard guard(result_lock_);
  return window_watch_.closed(window_open);
}

std::optional<SignInOutcome> BrowserSignIn::try_take(bool window_open) {
  std::lock_guard guard(result_lock_);
  if (window_watch_.closed(window_open)) window_closed_ = true;
  auto taken = std::move(result_);
  result_.reset();
  return taken;
}

BrowserSignIn& browser_sign_in() {
  // Never destroyed: its task may still run while the process ends.
  static auto* instance = new BrowserSignIn;
  return *instance;
}

}  // namespace core::auth
