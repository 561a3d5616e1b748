/*
 * Starts programs and waits for them to end. The options become two lists that the child applies
 * before it runs the program: file actions for the folder and the streams, attributes for signals
 * and for the session or group. The caller gets a process id that it has to reap, which the
 * waiting function does.
 */
#include "spawn.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>

namespace platform::posix {

std::vector<char*> pointers_to(std::vector<std::string>& texts) {
  std::vector<char*> result;
  for (auto& text : texts) result.push_back(text.data());
  result.push_back(nullptr);
  return result;
}

base::Result<pid_t> spawn(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                          const SpawnOptions& options) {
  std::vector<std::string> argv_texts{program.string()};
  argv_texts.insert(argv_texts.end(), arguments.begin(), arguments.end());
  // The texts must be complete by now: a later insertion could move the strings and leave these
  // pointers dangling.
  auto argv = pointers_to(argv_texts);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!options.working_folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, options.working_folder.c_str());
  // The copy made by dup2 stays open across exec even when the target is marked close-on-exec, as
  // the ends of a Pipe are.
  const auto route = [&](int stream, int target) {
    if (target == nowhere)
      posix_spawn_file_actions_addopen(&actions, stream, "/dev/null", stream == 0 ? O_RDONLY : O_WRONLY, 0);
    else if (target != inherited)
      posix_spawn_file_actions_adddup2(&actions, target, stream);
  };
  route(0, options.input);
  route(1, options.output);
  route(2, options.errors);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // The signals this program ignores are its own choice: a program it starts gets the usual ones.
  short flags = POSIX_SPAWN_SETSIGDEF;
  sigset_t defaults;
  sigemptyset(&defaults);
  // Exec resets handled signals by itself but keeps ignored ones ignored, so a signal this program
  // ignores has to be listed here.
  sigaddset(&defaults, SIGXFSZ);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  // A new session already brings a group of its own, so the group is set only without one.
  if (options.own_session) {
    flags |= POSIX_SPAWN_SETSID;
  } else if (options.own_group) {
    flags |= POSIX_SPAWN_SETPGROUP;
    // Zero makes the child's process id its group id, which is why run_program can end the group
    // with kill(-pid).
    posix_spawnattr_setpgroup(&attributes, 0);
  }
  posix_spawnattr_setflags(&attributes, flags);

  pid_t pid = 0;
  // The error is the return value, not errno.
  const int error = ::posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), options.environment);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (error != 0) return base::fail(base::Error::io(std::strerror(error) + std::string(" (") + argv_texts[0] + ")"));
  return pid;
}

int wait_for_exit(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace platform::posix
