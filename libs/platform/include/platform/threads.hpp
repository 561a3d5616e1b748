#pragma once
// Threads whose stack size matters.

#include <cstddef>
#include <functional>
#include <string_view>

#include "base/result.hpp"

namespace platform {

// Runs `work` on a new thread named `name` with a stack of `stack_bytes`, and waits for it to end.
// Fails when the thread cannot be created, or with a Join error when `work` throws.
base::Result<void> run_on_thread(std::string_view name, std::size_t stack_bytes, std::function<void()> work);

}  // namespace platform
