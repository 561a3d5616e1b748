#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>

#include "platform/child.hpp"

extern char** environ;

namespace platform {

namespace {

std::vector<std::string> changed_environment(const std::vector<EnvironmentChange>& changes) {
  std::map<std::string, std::string> variables;
  for (char** entry = environ; *entry; ++entry) {
    const std::string_view text(*entry);
    const auto equals = text.find('=');
    if (equals != std::string_view::npos) variables[std::string(text.substr(0, equals))] = text.substr(equals + 1);
  }
  for (const auto& change : changes) {
    if (change.value)
      variables[change.name] = *change.value;
    else
      variables.erase(change.name);
  }
  std::vector<std::string> result;
  for (const auto& [name, value] : variables) result.push_back(name + "=" + value);
  return result;
}

std::vector<char*> pointers(std::vector<std::string>& texts) {
  std::vector<char*> result;
  for (auto& text : texts) result.push_back(text.data());
  result.push_back(nullptr);
  return result;
}

}  // namespace

base::Result<Child> start_child(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                                const ChildOptions& options) {
  std::vector<std::string> argv_texts{program.string()};
  argv_texts.insert(argv_texts.end(), arguments.begin(), arguments.end());
  auto environment_texts = changed_environment(options.environment);
  auto argv = pointers(argv_texts);
  auto envp = pointers(environment_texts);

  int output[2];
  int errors[2];
  if (::pipe2(output, O_CLOEXEC) != 0) return base::fail(base::Error::io(std::strerror(errno)));
  if (::pipe2(errors, O_CLOEXEC) != 0) {
    ::close(output[0]);
    ::close(output[1]);
    return base::fail(base::Error::io(std::strerror(errno)));
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!options.working_folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, options.working_folder.c_str());
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, output[1], 1);
  posix_spawn_file_actions_adddup2(&actions, errors[1], 2);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // A session of its own: the game neither hears our terminal's hang-up nor ends with our group.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);

  pid_t pid = 0;
  const int error = ::posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  ::close(output[1]);
  ::close(errors[1]);
  if (error != 0) {
    ::close(output[0]);
    ::close(errors[0]);
    return base::fail(base::Error::io(std::strerror(error) + std::string(" (") + argv_texts[0] + ")"));
  }
  return Child{static_cast<unsigned long>(pid), -1, {output[0]}, {errors[0]}};
}

void read_lines(ChildStream stream, const std::function<void(std::string_view line)>& on_line) {
  const int descriptor = static_cast<int>(stream.handle);
  std::string pending;
  char block[64 * 1024];
  for (;;) {
    const auto count = ::read(descriptor, block, sizeof(block));
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) break;
    pending.append(block, static_cast<std::size_t>(count));
    std::size_t start = 0;
    for (auto end = pending.find('\n'); end != std::string::npos; end = pending.find('\n', start)) {
      auto line = std::string_view(pending).substr(start, end - start);
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      on_line(line);
      start = end + 1;
    }
    pending.erase(0, start);
  }
  if (!pending.empty()) on_line(pending);
  ::close(descriptor);
}

int wait_for_child(Child& child) {
  int status = 0;
  while (::waitpid(static_cast<pid_t>(child.pid), &status, 0) < 0)
    if (errno != EINTR) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void end_child_tree(const Child& child) {
  // Descendants first, so that none is left behind without the parent that would have ended it.
  auto tree = process_tree(child.pid);
  for (auto pid = tree.rbegin(); pid != tree.rend(); ++pid) ::kill(static_cast<pid_t>(*pid), SIGKILL);
}

}  // namespace platform
