#include <poll.h>
#include <signal.h>
#include <unistd.h>
#include <array>
#include <cerrno>
#include <cstring>

#include "platform/process.hpp"
#include "spawn.hpp"

namespace platform {

namespace {

using posix::Pipe;

using Clock = std::chrono::steady_clock;

// Reads both streams until the program closes them, or until the deadline passes.
bool drain(Pipe& output, Pipe& errors, Finished& finished, std::optional<Clock::time_point> deadline) {
  std::array<pollfd, 2> watched{pollfd{output.read_end(), POLLIN, 0}, pollfd{errors.read_end(), POLLIN, 0}};
  std::array<std::string*, 2> sinks{&finished.output, &finished.errors};
  std::array<char, 16 * 1024> block{};
  while (watched[0].fd >= 0 || watched[1].fd >= 0) {
    int wait = -1;
    if (deadline) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - Clock::now()).count();
      if (left <= 0) return false;
      wait = static_cast<int>(left);
    }
    const int ready = ::poll(watched.data(), watched.size(), wait);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) return false;
    for (std::size_t i = 0; i < watched.size(); ++i) {
      if (watched[i].fd < 0 || watched[i].revents == 0) continue;
      const ssize_t count = ::read(watched[i].fd, block.data(), block.size());
      if (count > 0) {
        sinks[i]->append(block.data(), static_cast<std::size_t>(count));
      } else if (count == 0 || errno != EINTR) {
        watched[i].fd = -1;
      }
    }
  }
  return true;
}

}  // namespace

base::Result<Finished> run_program(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                                   std::optional<std::chrono::milliseconds> time_limit) {
  Pipe output;
  Pipe errors;
  if (!output.valid() || !errors.valid()) return base::fail(base::Error::io(std::strerror(errno)));
  const pid_t pid = TRY(posix::spawn(program, arguments, {.output = output.write_end(), .errors = errors.write_end()}));
  output.close_write();
  errors.close_write();

  Finished finished;
  std::optional<Clock::time_point> deadline;
  if (time_limit) deadline = Clock::now() + *time_limit;
  if (!drain(output, errors, finished, deadline)) {
    ::kill(pid, SIGKILL);
    finished.timed_out = true;
  }
  finished.exit_code = posix::wait_for_exit(pid);
  if (finished.timed_out) finished.exit_code = -1;
  return finished;
}

}  // namespace platform
