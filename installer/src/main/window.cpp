// pellisar-installer: the installer's window program.

#include <cstdio>
#include <cstdlib>
#include <optional>

#include "installer_pages.hpp"
#include "lib/app_context.hpp"
#include "lib/commands.hpp"
#include "platform/arguments.hpp"
#include "platform/threads.hpp"
#include "webhost/run.hpp"

namespace {

constexpr std::size_t context_stack_bytes = 8 * 1024 * 1024;

}  // namespace

int main(int argc, char** argv) {
  const auto state = installer::read_command_line(platform::program_arguments(argc, argv));
  std::optional<base::Result<webhost::AppConfig>> context;
  const auto built = platform::run_on_thread("app-context", context_stack_bytes, [&] {
    context = installer::build_application_context(embedded::installer_pages());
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
  const int code = webhost::run_window_app(**context, installer::installer_commands(state), {});
  // A run still going ends with the program, wherever it stands.
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(code);
}
