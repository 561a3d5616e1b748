// The running-sessions table: a late watcher leaves a newer session alone, and output lines are
// cleaned before anyone sees them.

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <span>

#ifndef _WIN32
#include <signal.h>
#endif

#include "base/paths.hpp"
#include "core/game/launch/sessions.hpp"
#include "platform/child.hpp"
#include "support.hpp"

namespace {

namespace launch = core::game::launch;

class RecordedEvents : public base::Events {
 public:
  void emit_json(std::string_view event, std::string_view payload) override {
    std::lock_guard lock(mutex_);
    events_.emplace_back(event, payload);
    changed_.notify_all();
  }

  void emit_json_each(std::string_view event, std::span<const std::string_view> payloads) override {
    {
      std::lock_guard lock(mutex_);
      batches_.emplace_back(event, std::vector<std::string>(payloads.begin(), payloads.end()));
    }
    base::Events::emit_json_each(event, payloads);
  }

  void wait_for(std::string_view event) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] {
      return std::ranges::any_of(events_, [&](const auto& recorded) { return recorded.first == event; });
    });
  }

  std::vector<std::pair<std::string, std::string>> events() {
    std::lock_guard lock(mutex_);
    return events_;
  }

  std::vector<std::pair<std::string, std::vector<std::string>>> batches() {
    std::lock_guard lock(mutex_);
    return batches_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::pair<std::string, std::string>> events_;
  std::vector<std::pair<std::string, std::vector<std::string>>> batches_;
};

// A program that prints a few lines to standard error and ends at once, on every system.
platform::Child short_lived_child() {
  auto child = platform::start_child(PELLISAR_STAND_IN_JAVA, {"-version"}, {});
  EXPECT_TRUE(child) << child.error().display();
  return *child;
}

class GameSessions : public testing_support::TempHome {};

TEST_F(GameSessions, AnEndedGameIsForgottenAndItsEndToldAfterItsOutput) {
  RecordedEvents events;
  auto reservation = launch::reserve_session("a");
  ASSERT_TRUE(reservation);
  EXPECT_EQ(launch::reserve_session("a").error().display(), "Custom: Сборка уже запущена");
  launch::run_session(events, std::move(*reservation), short_lived_child(), {});
  events.wait_for("exit_a");

  EXPECT_FALSE(launch::any_session_running());
  const auto recorded = events.events();
  const auto exit = std::ranges::find(recorded, std::pair<std::string, std::string>{"exit_", "\"a\""});
  ASSERT_NE(exit, recorded.end());
  EXPECT_TRUE(std::any_of(recorded.begin(), exit, [](const auto& event) { return event.first == "log_a"; }));
  EXPECT_EQ((exit + 1)->first, "exit_a");
}

TEST_F(GameSessions, LinesWrittenTogetherLeaveTogetherInOrderAndReachTheLog) {
  RecordedEvents events;
  auto reservation = launch::reserve_session("a");
  ASSERT_TRUE(reservation);
  const auto log = home() / "game.log";
  // The stand-in prints its two lines of version banner in one write.
  launch::run_session(events, std::move(*reservation), short_lived_child(),
                      {.access_token = "", .log_file = base::to_text(log), .launch_notes = {"[Pellisar] note"}});
  events.wait_for("exit_a");

  const std::vector<std::pair<std::string, std::vector<std::string>>> expected = {
      {"log_a", {R"("[Pellisar] note")"}},
      {"log_a",
       {R"("openjdk version \"17.0.2\" 2022-01-18")", R"json("OpenJDK Runtime Environment (build 17.0.2+8)")json"}},
  };
  EXPECT_EQ(events.batches(), expected);
  EXPECT_EQ(read(log),
            "[Pellisar] note\nopenjdk version \"17.0.2\" 2022-01-18\nOpenJDK Runtime Environment (build 17.0.2+8)\n");
}

TEST_F(GameSessions, TheWatcherOfAStoppedGameLeavesTheNextLaunchInPlace) {
  RecordedEvents events;
  auto first = launch::reserve_session("a");
  ASSERT_TRUE(first);
  const auto child = short_lived_child();
  // Stopped while it was being started: the next launch may take the place at once.
  launch::stop_session("a");
  {
    auto second = launch::reserve_session("a");
    ASSERT_TRUE(second);
    launch::run_session(events, std::move(*first), child, {});
    events.wait_for("exit_a");
    EXPECT_EQ(launch::running_instance_ids(), std::vector<std::string>{"a"});
  }
  // A reservation that never got its game gives the place back.
  EXPECT_FALSE(launch::any_session_running());
}

#ifndef _WIN32
TEST_F(GameSessions, AGameWhoseHelperHoldsItsStreamsSilentlyIsToldEnded) {
  RecordedEvents events;
  auto reservation = launch::reserve_session("a");
  ASSERT_TRUE(reservation);
  // The helper inherits both streams and keeps them open, saying nothing, long after the game is gone.
  auto child = platform::start_child("/bin/sh", {"-c", "sleep 600 & echo $!"}, {});
  ASSERT_TRUE(child) << child.error().display();
  launch::run_session(events, std::move(*reservation), *child, {});
  events.wait_for("exit_a");

  const auto recorded = events.events();
  const auto line = std::ranges::find(recorded, std::string("log_a"), &std::pair<std::string, std::string>::first);
  ASSERT_NE(line, recorded.end());
  const auto helper = std::stoi(line->second.substr(1));  // the payload is the line as a JSON string
  EXPECT_EQ(::kill(helper, SIGKILL), 0) << "the end was told only once the helper had gone";
}
#endif

#ifndef _WIN32
// A game that writes without ever ending its line costs no more than a piece of it at a time.
TEST(GameOutput, ALineThatNeverEndsComesInBoundedPieces) {
  auto child = platform::start_child("/bin/sh", {"-c", "head -c 300000 /dev/zero | tr '\\0' y"}, {});
  ASSERT_TRUE(child) << child.error().display();
  std::size_t longest = 0, total = 0;
  platform::read_line_blocks(child->output, [&](std::span<const std::string_view> lines) {
    for (const auto line : lines) {
      longest = std::max(longest, line.size());
      total += line.size();
    }
    return platform::Reading::go_on;
  });
  platform::read_line_blocks(child->errors, [](auto) { return platform::Reading::go_on; });
  platform::wait_for_child(*child);
  EXPECT_EQ(total, 300000u);
  EXPECT_LE(longest, 64u * 1024);
}
#endif

TEST(GameOutput, LinesAreValidTextWithoutTheToken) {
  struct Case {
    std::string line;
    std::string token;
    std::string expected;
  };
  const std::vector<Case> cases{
      {"--accessToken eyJhbGciOi.secret", "eyJhbGciOi.secret", "--accessToken ********"},
      {"Игрок eyJ1 и eyJ1", "eyJ1", "Игрок eyJ1 и eyJ1"},  // too short to be a real token
      {std::string("bad \xff byte"), "", "bad \xEF\xBF\xBD byte"},
      {"", "abcdefgh", ""},
  };
  for (const auto& [line, token, expected] : cases) EXPECT_EQ(launch::clean_line(line, token), expected) << line;
}

}  // namespace
