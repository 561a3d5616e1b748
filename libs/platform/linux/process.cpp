#include "platform/process.hpp"

#include <sys/wait.h>

#include <thread>

#include "spawn.hpp"

namespace platform {

base::Result<Started> start_program(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                                    const StartOptions& options) {
  posix::SpawnOptions how{.working_folder = options.working_folder};
  if (options.detached) {
    how.input = how.output = how.errors = posix::nowhere;
    how.own_session = true;
  }
  return Started{TRY(posix::spawn(program, arguments, how))};
}

base::Result<void> open_with_system(const std::string& target) {
  auto started = TRY(start_program("xdg-open", {target}, {.detached = true}));
  // xdg-open hands over to the handler and ends; collect it so that it leaves no zombie.
  std::thread([pid = static_cast<pid_t>(started.pid)] { ::waitpid(pid, nullptr, 0); }).detach();
  return {};
}

}  // namespace platform
