#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include "platform/process.hpp"
#include "spawn.hpp"

namespace platform {

namespace {

using posix::Pipe;

using Clock = std::chrono::steady_clock;

// Reads both streams until the program closes them, or until the deadline passes. A stream that has
// given `kept_bytes` is closed from our side.
bool drain(Pipe& output, Pipe& errors, Finished& finished, std::optional<Clock::time_point> deadline,
           std::size_t kept_bytes) {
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
      const std::size_t room = kept_bytes - sinks[i]->size();
      const ssize_t count = ::read(watched[i].fd, block.data(), std::min(block.size(), room));
      if (count > 0) {
        sinks[i]->append(block.data(), static_cast<std::size_t>(count));
        if (sinks[i]->size() < kept_bytes) continue;
      } else if (count < 0 && errno == EINTR) {
        continue;
      }
      if (sinks[i]->size() >= kept_bytes) (i == 0 ? output : errors).close_read();
      watched[i].fd = -1;
    }
  }
  return true;
}

// Waits, until the deadline at most, for the program to end, without reaping it: until it is reaped its
// process id cannot be given to another, nor its group's. False when the deadline came first.
bool await_end(pid_t pid, std::optional<Clock::time_point> deadline) {
  const int watch = deadline ? static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)) : -1;
  if (watch >= 0) {
    pollfd ended{watch, POLLIN, 0};
    int ready = 0;
    do {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - Clock::now()).count();
      ready = ::poll(&ended, 1, static_cast<int>(std::max<long long>(left, 0)));
    } while (ready < 0 && errno == EINTR);
    ::close(watch);
    if (ready == 0) return false;
  }
  siginfo_t info{};
  while (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) < 0)
    if (errno != EINTR) break;
  return true;
}

}  // namespace

base::Result<Finished> run_program(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                                   std::optional<std::chrono::milliseconds> time_limit, std::size_t kept_bytes) {
  Pipe output;
  Pipe errors;
  if (!output.valid() || !errors.valid()) return base::fail(base::Error::io(std::strerror(errno)));
  const pid_t pid = TRY(posix::spawn(program, arguments,
                                     {.output = output.write_end(), .errors = errors.write_end(), .own_group = true}));
  output.close_write();
  errors.close_write();

  Finished finished;
  std::optional<Clock::time_point> deadline;
  if (time_limit) deadline = Clock::now() + *time_limit;
  finished.timed_out = !drain(output, errors, finished, deadline, kept_bytes) || !await_end(pid, deadline);
  // The whole group goes, the program's leftovers with it: a script's own child may hold on after it.
  ::kill(-pid, SIGKILL);
  finished.exit_code = posix::wait_for_exit(pid);
  if (finished.timed_out) finished.exit_code = -1;
  return finished;
}

}  // namespace platform
