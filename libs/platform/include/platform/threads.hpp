#pragma once
// Threads whose stack size matters.

#include <cstddef>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.hpp"

namespace platform {

// The system's part: runs `work` on a new thread named `name` with a stack of `stack_bytes` and
// waits for it to end. Fails only when the thread cannot be created; `work` must not throw.
base::Result<void> start_thread_and_join(std::string_view name, std::size_t stack_bytes,
                                         const std::function<void()>& work);

// As above, with an escaped exception of `work` as a Join error.
inline base::Result<void> run_on_thread(std::string_view name, std::size_t stack_bytes,
                                        const std::function<void()>& work) {
  std::optional<std::string> failure;
  TRY_VOID(start_thread_and_join(name, stack_bytes, [&] {
    try {
      work();
    } catch (const std::exception& error) {
      failure = error.what();
    } catch (...) {
      failure = "thread panicked";
    }
  }));
  if (failure) return base::fail(base::Error::join(*failure));
  return {};
}

}  // namespace platform
