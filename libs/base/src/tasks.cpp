#include "base/tasks.hpp"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <thread>

namespace base {

namespace {

class Pool {
 public:
  void submit(std::function<void()> task) {
    std::lock_guard guard(lock_);
    queue_.push_back(std::move(task));
    // Every queued task must have a waiting worker of its own, else a new one starts.
    if (idle_ >= queue_.size()) {
      wake_.notify_one();
    } else {
      std::thread([this] { work(); }).detach();
    }
  }

 private:
  void work() {
    std::unique_lock guard(lock_);
    for (;;) {
      if (queue_.empty()) {
        ++idle_;
        // An idle worker stays a while for the next task, then ends; the pool shrinks back by itself.
        const bool woke = wake_.wait_for(guard, std::chrono::seconds(30), [this] { return !queue_.empty(); });
        --idle_;
        if (!woke) return;
      }
      auto task = std::move(queue_.front());
      queue_.pop_front();
      guard.unlock();
      try {
        task();
      } catch (const std::exception& error) {
        std::fprintf(stderr, "[runtime] task failed: %s\n", error.what());
      } catch (...) {
        std::fprintf(stderr, "[runtime] task failed\n");
      }
      guard.lock();
    }
  }

  std::mutex lock_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> queue_;
  std::size_t idle_ = 0;
};

Pool& pool() {
  // Never destroyed: detached workers may still run while the process ends.
  static Pool* instance = new Pool;
  return *instance;
}

}  // namespace

void spawn(std::function<void()> task) { pool().submit(std::move(task)); }

}  // namespace base
