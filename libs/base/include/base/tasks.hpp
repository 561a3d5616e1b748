#pragma once
// The asynchronous runtime: detached tasks on a pool that grows while every worker is busy, so a
// task that waits for minutes (a dialog, a download) never starves another.
//
// Every thread of the program starts here or through `platform::start_thread_and_join`. When the system
// gives no thread (an address-space limit, a process limit), the task is dropped without having run and
// the caller is told: nothing it captured by reference is used after the caller has gone on.

#include <exception>
#include <functional>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>

#include "base/result.hpp"

namespace base {

// Runs `task` on a worker, or fails with `thread_shortage` and drops it unrun.
[[nodiscard]] Result<void> spawn(std::function<void()> task);

// The failure of a thread that could not be started, worded for the pages.
Error thread_shortage(std::string_view reason);

// Runs file-system or hashing work for the calling task and turns an escaped exception into a Join
// error, as a task of the blocking pool that ended abnormally.
template <typename F>
auto blocking(F&& work) -> Result<std::invoke_result_t<F>> {
  try {
    if constexpr (std::is_void_v<std::invoke_result_t<F>>) {
      work();
      return {};
    } else {
      return work();
    }
  } catch (const std::bad_alloc&) {
    return fail(Error::join("out of memory"));
  } catch (const std::exception& error) {
    return fail(Error::join(error.what()));
  } catch (...) {
    return fail(Error::join("task panicked"));
  }
}

}  // namespace base
