#pragma once
// The start of a window program, the same for both programs: the application configuration is built
// on a thread of its own with an 8 MiB stack, then the windows open and the event loop runs.

#include <functional>
#include <optional>

#include "platform/threads.hpp"
#include "webhost/run.hpp"

namespace webhost {

inline constexpr std::size_t context_stack_bytes = 8 * 1024 * 1024;

// Returns the program's exit code. A configuration that cannot be built gives 101 and the reason
// (report_start_failure).
inline int run_window_program(const std::function<base::Result<AppConfig>()>& build_context, const CommandTable& table,
                              const SetupHook& setup = {}) {
  std::optional<base::Result<AppConfig>> context;
  const auto built = platform::run_on_thread("app-context", context_stack_bytes, [&] { context = build_context(); });
  if (!built && built.error().kind() != base::ErrorKind::Join) {  // the thread never started
    report_start_failure(built.error().inner());
    return 101;
  }
  if (!built || !*context) {
    const auto why = !built ? built.error().inner() : context->error().inner();
    report_start_failure("creating the generated application context failed: " + why);
    return 101;
  }
  return run_window_app(**context, table, setup);
}

}  // namespace webhost
