#include "base/tasks.hpp"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

#include <fmt/format.h>

namespace base {

namespace {

class Pool {
 public:
  Result<void> submit(std::function<void()> task) {
    std::lock_guard guard(lock_);
    // A task is queued only for a worker that waits for it; otherwise a new worker starts with the task
    // as its first, so that a worker that cannot start leaves nothing behind in the queue.
    if (idle_ > queue_.size()) {
      queue_.push_back(std::move(task));
      wake_.notify_one();
      return {};
    }
    try {
      std::thread([this, first = std::move(task)]() mutable {
        run(first);
        // What the task holds goes with it, not with the worker, which may stay idle for a while.
        first = nullptr;
        work();
      }).detach();
    } catch (const std::system_error& error) {
      return fail(thread_shortage(error.code().message()));
    } catch (const std::bad_alloc&) {
      return fail(thread_shortage("out of memory"));
    }
    return {};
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
      run(task);
      guard.lock();
    }
  }

  static void run(const std::function<void()>& task) {
    try {
      task();
    } catch (const std::exception& error) {
      std::fprintf(stderr, "[runtime] task failed: %s\n", error.what());
    } catch (...) {
      std::fprintf(stderr, "[runtime] task failed\n");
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

Result<void> spawn(std::function<void()> task) { return pool().submit(std::move(task)); }

Error thread_shortage(std::string_view reason) {
  return Error::message(fmt::format("Не хватает ресурсов системы: не удалось запустить поток ({})", reason));
}

}  // namespace base
