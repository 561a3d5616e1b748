#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

#include "platform/threads.hpp"

namespace {

TEST(LargeStackThreads, RunTheWorkElsewhereAndWaitForIt) {
  std::thread::id ran_on;
  // Deep enough that a small default stack would not hold it.
  const auto deep = [](auto& self, int depth) -> int {
    volatile char frame[4096] = {};
    return depth == 0 ? frame[0] : self(self, depth - 1) + frame[1];
  };
  int result = -1;
  ASSERT_TRUE(platform::run_on_thread("test-stack", 8 << 20, [&] {
    ran_on = std::this_thread::get_id();
    result = deep(deep, 1500);
  }));
  EXPECT_NE(ran_on, std::this_thread::get_id());
  EXPECT_EQ(result, 0);
}

TEST(LargeStackThreads, AnEscapedExceptionIsAJoinError) {
  const auto ran = platform::run_on_thread("test-stack", 1 << 20, [] { throw std::runtime_error("context broke"); });
  ASSERT_FALSE(ran);
  EXPECT_EQ(ran.error().display(), "Join error: context broke");
}

}  // namespace
