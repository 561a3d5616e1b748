#pragma once
// A long-running child program whose output we read line by line and whose process tree we watch:
// the game. It starts in a session of its own, so that it keeps running when we end.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "base/result.hpp"

namespace platform {

struct EnvironmentChange {
  std::string name;
  std::optional<std::string> value;  // nullopt removes an inherited variable
};

struct ChildOptions {
  std::filesystem::path working_folder;
  std::vector<EnvironmentChange> environment;
};

// The read end of one of the child's output streams.
struct ChildStream {
  std::intptr_t handle = -1;
};

struct Child {
  unsigned long pid = 0;
  std::intptr_t process = -1;  // the process handle where the system has one
  ChildStream output;
  ChildStream errors;
};

base::Result<Child> start_child(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                                const ChildOptions& options);

// Whether a reader of a child's stream wants more of it.
enum class Reading { go_on, stop };

// Reads the stream to its end, or until `on_lines` answers stop, and closes it, handing over its lines
// without their line breaks (a last line without one too): all the whole lines that one read brought
// at once, as views that last until the call returns. A line longer than 64 KiB comes in pieces of
// at most that length.
void read_line_blocks(ChildStream stream,
                      const std::function<Reading(std::span<const std::string_view> lines)>& on_lines);

// Blocks until the child ends and answers its exit code; releases the process handle.
int wait_for_child(Child& child);

// Ends the child and every process it started; a child already gone is no failure.
void end_child_tree(const Child& child);

struct ProcessUsage {
  std::uint64_t resident_bytes = 0;
  double processor_seconds = 0;  // user and system time since it started
};

// The process and all its descendants, the process first.
std::vector<unsigned long> process_tree(unsigned long root);
std::optional<ProcessUsage> process_usage(unsigned long pid);

struct ScreenRect {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// The visible, not minimised top-level windows that belong to any of the processes.
std::vector<ScreenRect> visible_windows_of(const std::vector<unsigned long>& pids);
std::optional<ScreenRect> primary_monitor();

}  // namespace platform
