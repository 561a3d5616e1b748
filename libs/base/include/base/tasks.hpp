#pragma once
// The asynchronous runtime: detached tasks on a pool that grows while every worker is busy, so a
// task that waits for minutes (a dialog, a download) never starves another.

#include <exception>
#include <functional>
#include <new>
#include <string>
#include <type_traits>

#include "base/result.hpp"

namespace base {

void spawn(std::function<void()> task);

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
