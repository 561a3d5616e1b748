/*
 * Drives the browser sign-in from both ends on the local machine: the tests play the browser and
 * the page, while the code under test listens for the callback. The BrowserCallback tests hand a
 * listener straight to wait_for_authorization_code and send requests to it from another thread.
 * The BrowserSignIn tests go through the whole object: prepare gives the address, try_take is
 * asked repeatedly with whether the window is open, and an outcome comes out once. The last test
 * checks the small state that tells a closed window from one not opened yet.
 */
#include "core/auth/browser_signin.hpp"

#include <atomic>
#include <fstream>
#include <future>
#include <thread>

#include <gtest/gtest.h>

#include "core/api/client.hpp"
#include "core/auth/exchange.hpp"
#include "platform/digest.hpp"
#include "support.hpp"

namespace {

using namespace std::chrono_literals;

// A browser sign-in needs a Microsoft client id; the table of services is read once per process, so
// the id is given before any test runs.
const bool client_id_given = [] {
  const auto file = std::filesystem::temp_directory_path() / ("services-" + platform::random_uuid() + ".json");
  // The temporary stream is closed at the end of this statement, so the file is complete before
  // the variable names it.
  std::ofstream(file) << R"({"microsoft_client_id": "test-client"})";
  testing_support::set_environment("PELLISAR_SERVICES", file.string());
  return true;
}();

// A member of the sign-in address's query, percent-decoded.
std::string query_value(const std::string& address, const std::string& key) {
  const auto start = address.find(key + "=");
  if (start == std::string::npos) return {};
  const auto value_start = start + key.size() + 1;
  // For the last member there is no ampersand: npos less the start is still longer than the rest,
  // so substr takes everything to the end.
  const auto encoded = address.substr(value_start, address.find('&', value_start) - value_start);
  std::string decoded;
  for (std::size_t i = 0; i < encoded.size(); ++i) {
    // Decodes only when two more characters follow: %3A becomes a colon, and the index skips its
    // two digits.
    if (encoded[i] == '%' && i + 2 < encoded.size()) {
      decoded += static_cast<char>(std::stoi(encoded.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      decoded += encoded[i];
    }
  }
  return decoded;
}
using core::auth::CodeWait;
using core::auth::wait_for_authorization_code;

struct Visit {
  // Stays 0 when no response came, with the error's text in the body.
  long status = 0;
  std::string body;
};

// The browser's side: requests sent one after another, as a browser and stray programs would.
std::future<std::vector<Visit>> visit(std::uint16_t port, std::vector<std::string> paths) {
  // Runs on a thread of its own, because the test's thread is busy waiting for the code. The
  // future's destructor joins it, so even a test that returns early waits for the requests to end.
  return std::async(std::launch::async, [port, paths = std::move(paths)] {
    std::vector<Visit> visits;
    const auto client = core::auth::sign_in_client();
    for (const auto& path : paths) {
      const auto response = client->send({.url = "http://127.0.0.1:" + std::to_string(port) + path});
      visits.push_back(response ? Visit{response->status, response->body} : Visit{0, response.error().error.display()});
    }
    return visits;
  });
}

CodeWait wait_for(std::string state) {
  // The minute only bounds a test that goes wrong; the callback is expected long before.
  return {.state = std::move(state), .deadline = std::chrono::steady_clock::now() + 60s};
}

TEST(BrowserCallback, StrayAndWrongStateRequestsDoNotDisturbTheSignIn) {
  auto listener = platform::LoopbackListener::open();
  ASSERT_TRUE(listener) << listener.error().display();
  // Three requests that must not end the wait: another path, a wrong state and a missing state.
  // Only the fourth carries S1, and its %2D comes out as a hyphen in the code.
  auto browser = visit(listener->port(), {"/favicon.ico", "/callback?code=forged&state=guess", "/callback?code=forged",
                                          "/callback?code=real%2Dcode&state=S1"});
  const auto code = wait_for_authorization_code(*listener, wait_for("S1"));
  ASSERT_TRUE(code) << code.error().display();
  EXPECT_EQ(*code, "real-code");

  const auto visits = browser.get();
  ASSERT_EQ(visits.size(), 4u);
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(visits[i].status, 404) << i << visits[i].body;
  EXPECT_EQ(visits[3].status, 200);
  EXPECT_NE(visits[3].body.find("Signed in. You can close this window."), std::string::npos);
  // Pins the page's exact length, so any change to its text or markup has to be repeated here.
  EXPECT_EQ(visits[3].body.size(), 254u);
}

TEST(BrowserCallback, ARefusalWithOurStateEndsTheSignIn) {
  auto listener = platform::LoopbackListener::open();
  ASSERT_TRUE(listener);
  auto browser = visit(listener->port(), {"/callback?error=access_denied&error_description=User+declined&state=S2"});
  const auto code = wait_for_authorization_code(*listener, wait_for("S2"));
  ASSERT_FALSE(code);
  EXPECT_EQ(code.error().display(), "Custom: Microsoft OAuth: access_denied");
  // No page is written back for a refusal: the browser sees the connection close.
  EXPECT_EQ(browser.get()[0].status, 0);
}

TEST(BrowserCallback, EndsWhenTheWindowClosesOrTimeRunsOut) {
  // One listener serves both waits: no request arrives in either, so cancellation and the deadline
  // have to end them by themselves.
  auto listener = platform::LoopbackListener::open();
  ASSERT_TRUE(listener);
  CodeWait closed = wait_for("S");
  closed.cancelled = [] { return true; };
  const auto cancelled = wait_for_authorization_code(*listener, closed);
  ASSERT_FALSE(cancelled);
  EXPECT_EQ(cancelled.error().display(), core::auth::sign_in_closed_text);

  CodeWait late = wait_for("S");
  late.deadline = std::chrono::steady_clock::now();
  const auto timed_out = wait_for_authorization_code(*listener, late);
  ASSERT_FALSE(timed_out);
  EXPECT_EQ(timed_out.error().display(), core::auth::sign_in_timeout_text);
}

// Asks as the page does, until the outcome is there.
core::auth::SignInOutcome outcome_of(core::auth::BrowserSignIn& sign_in, bool window_open) {
  // Bounds the polling, so that a missing outcome fails the caller's comparison of texts instead
  // of hanging the run.
  const auto until = std::chrono::steady_clock::now() + 30s;
  while (std::chrono::steady_clock::now() < until) {
    if (auto outcome = sign_in.try_take(window_open)) return *outcome;
    std::this_thread::yield();
  }
  return std::unexpected("no outcome");
}

TEST(BrowserSignIn, ClosingTheWindowEndsTheAttemptAndFreesTheNext) {
  ASSERT_TRUE(client_id_given);
  core::auth::BrowserSignIn sign_in;
  const auto address = sign_in.prepare(false);
  ASSERT_TRUE(address) << address.error().display();
  EXPECT_NE(address->find("client_id=test-client&"), std::string::npos);
  // No window has been seen yet, and the pending attempt still holds the place, so a second start
  // is refused.
  EXPECT_EQ(sign_in.prepare(false).error().display(), core::auth::sign_in_running_text);

  EXPECT_FALSE(sign_in.try_take(false)) << "the page has not opened the window yet";
  // From here the window counts as seen open; only after this does the false passed by outcome_of
  // mean that it was closed.
  EXPECT_FALSE(sign_in.try_take(true));
  const auto closed = outcome_of(sign_in, false);
  ASSERT_FALSE(closed);
  EXPECT_EQ(closed.error(), core::auth::sign_in_closed_text);
  EXPECT_FALSE(sign_in.try_take(false)) << "an outcome is taken once";

  ASSERT_TRUE(sign_in.prepare(false)) << "a new sign-in may start at once";
  EXPECT_FALSE(sign_in.try_take(true));
  EXPECT_EQ(sign_in.prepare(true).error().display(), core::auth::sign_in_running_text) << "its window is open";
  // The page stopped asking, and the user closed the window: a new start does not wait for the time limit.
  ASSERT_TRUE(sign_in.prepare(false));
  EXPECT_FALSE(sign_in.try_take(false)) << "the ended attempt's outcome made way for the new one";
  EXPECT_FALSE(sign_in.try_take(true));
  EXPECT_FALSE(outcome_of(sign_in, false));
}

// The time limit covers the whole sign-in, the code's exchange included, and the sign-in's own task
// closes the window before the page can take the outcome.
TEST(BrowserSignIn, TheLimitCoversTheExchangeAndTheTaskClosesTheWindow) {
  ASSERT_TRUE(client_id_given);
  // An identity platform that takes the code and keeps the sign-in waiting.
  std::promise<void> exchange_began;
  // Holds the exchange until the test lets go, well past the 3 second limit given to sign_in. Both
  // promises are declared before sign_in and so are destroyed after it, as its exchange refers to
  // the first.
  std::promise<void> release;
  auto released = release.get_future().share();
  core::auth::BrowserSignIn sign_in(3s, [&exchange_began, released](std::string code, std::string, std::string) {
    EXPECT_EQ(code, "the-code");
    exchange_began.set_value();
    released.wait();
    return base::Result<config::AccountInfo>(base::fail(base::Error::custom("too late")));
  });
  // Atomic, since the closing callback runs in the sign-in's task while the test's thread polls.
  std::atomic<bool> window_closed = false;
  std::atomic<bool> outcome_waited_when_closed = true;
  const auto address = sign_in.prepare(false, [&] {
    // Asks for the outcome from inside the closing callback; finding one here would mean that it
    // was published before the window closed.
    outcome_waited_when_closed = !sign_in.try_take(false).has_value();
    window_closed = true;
  });
  ASSERT_TRUE(address) << address.error().display();
  const auto redirect = query_value(*address, "redirect_uri");
  // The port follows the last colon of the redirect address, and stoi stops at the first character
  // that is not a digit.
  const auto port = std::stoi(redirect.substr(redirect.rfind(':') + 1));
  auto browser =
      visit(static_cast<std::uint16_t>(port), {"/callback?code=the-code&state=" + query_value(*address, "state")});
  // Makes sure the limit runs out during the exchange and not while waiting for the callback. The
  // browser then has its page although the exchange is still held.
  exchange_began.get_future().wait();
  EXPECT_EQ(browser.get().at(0).status, 200);

  const auto outcome = outcome_of(sign_in, false);
  // Only after the outcome is taken: released earlier, the exchange could end with its own error
  // instead of the time limit's. Left out, its thread would wait for ever.
  release.set_value();
  ASSERT_FALSE(outcome);
  EXPECT_EQ(outcome.error(), core::auth::sign_in_timeout_text);
  EXPECT_TRUE(window_closed);
  EXPECT_TRUE(outcome_waited_when_closed) << "the window closes before the outcome is there";
}

TEST(SignInWindowWatch, EndsOnlyOnceTheWindowWasSeenOpen) {
  const std::pair<std::vector<bool>, bool> cases[] = {
      {{false, false, false}, false},  // a host without windows: wait on
      {{false, true, true}, false},    // opened and still open
      {{false, true, true, false}, true},
      {{true, false}, true},
  };
  for (const auto& [looks, closed_at_end] : cases) {
    // A fresh watch for each case, as it remembers whether the window was ever open.
    core::auth::WindowWatch watch;
    bool closed = false;
    // Only the last answer is kept. In {false, true, true, false} the first false comes before any
    // sighting and means nothing, while the last one follows an open window and gives true.
    for (const bool open : looks) closed = watch.closed(open);
    EXPECT_EQ(closed, closed_at_end);
  }
}

}  // namespace
