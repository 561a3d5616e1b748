// pellisar-launcher: the launcher's window program.

#include <cstdio>
#include <cstdlib>
#include <optional>

#include "commands/commands.hpp"
#include "launcher_pages.hpp"
#include "main/app_context.hpp"
#include "main/startup.hpp"
#include "platform/threads.hpp"
#include "webhost/run.hpp"

namespace {

constexpr std::size_t context_stack_bytes = 8 * 1024 * 1024;

}  // namespace

int main() {
  std::optional<base::Result<webhost::AppConfig>> context;
  const auto built = platform::run_on_thread("app-context", context_stack_bytes, [&] {
    context = launcher::build_application_context(embedded::launcher_pages());
  });
  if (!built && built.error().kind() != base::ErrorKind::Join) {  // the thread never started
    std::fprintf(stderr, "%s\n", built.error().inner().c_str());
    return 101;
  }
  if (!built || !*context) {
    const auto why = !built ? built.error().inner() : context->error().inner();
    std::fprintf(stderr, "creating the generated application context failed: %s\n", why.c_str());
    return 101;
  }
  const int code =
      webhost::run_window_app(**context, commands::launcher_commands(), [](webhost::App&) { launcher::setup_app(); });
  // Detached tasks may still be running; the process ends without waiting for them or unwinding
  // the state they use.
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(code);
}
