#include "platform/process.hpp"

#include <sys/wait.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

#include <fmt/format.h>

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

namespace {

// What xdg-open's exit codes mean.
std::string_view opener_failure(int code) {
  switch (code) {
    case 1:
      return "error in command line syntax";
    case 2:
      return "no such file or folder";
    case 3:
      return "a required tool could not be found";
    default:
      return "the action failed";
  }
}

}  // namespace

base::Result<void> open_with_system(const std::string& target) {
  auto started = TRY(start_program("xdg-open", {target}, {.detached = true}));
  // xdg-open hands over to the handler and ends; collect it so that it leaves no zombie. Without a
  // thread for that, it is collected here.
  const auto pid = static_cast<pid_t>(started.pid);
  try {
    std::thread([pid] { ::waitpid(pid, nullptr, 0); }).detach();
  } catch (const std::system_error&) {
    ::waitpid(pid, nullptr, 0);
  }
  return {};
}

base::Result<void> open_with_system_telling_refusal(const std::string& target) {
  auto started = TRY(start_program("xdg-open", {target}, {.detached = true}));
  // xdg-open refuses a path that is not there at once, and ends once a handler has taken the target.
  // Some handlers keep it waiting until their window closes: after a few seconds it counts as
  // handed over. It is collected either way, so that it leaves no zombie.
  struct Outcome {
    std::mutex lock;
    std::condition_variable ended;
    std::optional<int> status;
  };
  auto outcome = std::make_shared<Outcome>();
  const auto collect = [outcome, pid = static_cast<pid_t>(started.pid)] {
    int status = 0;
    const bool collected = ::waitpid(pid, &status, 0) == pid;
    std::lock_guard guard(outcome->lock);
    outcome->status = collected ? status : 0;
    outcome->ended.notify_all();
  };
  try {
    std::thread(collect).detach();
  } catch (const std::system_error&) {
    // Without a thread to wait, it is looked at here for the same few seconds, and then let be.
    const auto pid = static_cast<pid_t>(started.pid);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) == 0 && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return {};
  }
  std::unique_lock guard(outcome->lock);
  outcome->ended.wait_for(guard, std::chrono::seconds(5), [&] { return outcome->status.has_value(); });
  if (!outcome->status || (WIFEXITED(*outcome->status) && WEXITSTATUS(*outcome->status) == 0)) return {};
  const int code = WIFEXITED(*outcome->status) ? WEXITSTATUS(*outcome->status) : 4;
  return base::fail(base::Error::message(fmt::format("xdg-open {}: {}", target, opener_failure(code))));
}

}  // namespace platform
