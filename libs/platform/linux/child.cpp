/*
 * Starts a child in a session of its own, with nothing to read on its input and a pipe for each
 * output stream, and hands the caller the read ends. The caller drains both with read_stream,
 * gives them back through close_stream and collects the exit code with wait_for_child.
 * end_child_tree belongs before that collection, because a collected pid may be given to another
 * process.
 */
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>

#include "child_streams.hpp"
#include "platform/child.hpp"
#include "spawn.hpp"

namespace platform {

namespace {

std::vector<std::string> changed_environment(const std::vector<EnvironmentChange>& changes) {
  std::map<std::string, std::string> variables;
  for (char** entry = environ; *entry; ++entry) {
    const std::string_view text(*entry);
    const auto equals = text.find('=');
    // Only the first '=' splits, so "A=b=c" becomes the name A with the value "b=c". An entry
    // without '=' is dropped, and a later duplicate replaces an earlier one.
    if (equals != std::string_view::npos) variables[std::string(text.substr(0, equals))] = text.substr(equals + 1);
  }
  apply_environment_changes(variables, changes);
  std::vector<std::string> result;
  for (const auto& [name, value] : variables) result.push_back(name + "=" + value);
  return result;
}

}  // namespace

base::Result<Child> start_child(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                                const ChildOptions& options) {
  auto environment_texts = changed_environment(options.environment);
  // These pointers lead into environment_texts, which must stay alive and unchanged until spawn
  // has returned.
  auto environment = posix::pointers_to(environment_texts);
  posix::Pipe output;
  posix::Pipe errors;
  if (!output.valid() || !errors.valid()) return base::fail(base::Error::io(std::strerror(errno)));
  const pid_t pid = TRY(posix::spawn(program, arguments,
                                     {.working_folder = options.working_folder,
                                      .input = posix::nowhere,
                                      .output = output.write_end(),
                                      .errors = errors.write_end(),
                                      .own_session = true,
                                      .environment = environment.data()}));
  return Child{static_cast<unsigned long>(pid), -1, {output.release_read()}, {errors.release_read()}};
}

std::optional<std::size_t> read_stream(ChildStream stream, std::span<char> into) {
  for (;;) {
    const auto count = ::read(static_cast<int>(stream.handle), into.data(), into.size());
    // Zero means that the writers have closed the stream (or that `into` is empty); nullopt is
    // kept for a failed read.
    if (count >= 0) return static_cast<std::size_t>(count);
    if (errno != EINTR) return std::nullopt;
  }
}

void close_stream(ChildStream stream) { ::close(static_cast<int>(stream.handle)); }

int wait_for_child(Child& child) { return posix::wait_for_exit(static_cast<pid_t>(child.pid)); }

void end_child_tree(const Child& child) {
  // Descendants first, so that none is left behind without the parent that would have ended it.
  auto tree = process_tree(child.pid);
  // The walk runs backwards, so it relies on process_tree listing a parent before its descendants.
  for (auto pid = tree.rbegin(); pid != tree.rend(); ++pid) ::kill(static_cast<pid_t>(*pid), SIGKILL);
}

}  // namespace platform
