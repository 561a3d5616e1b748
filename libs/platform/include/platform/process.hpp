#pragma once
// Programs start from an argument list, never through a shell, and without a console window.

#include <chrono>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "base/result.hpp"

namespace platform {

struct StartOptions {
  std::filesystem::path working_folder;  // empty: inherit
  bool detached = false;                 // outlives us, no streams
};

struct Started {
  long pid = 0;
};

base::Result<Started> start_program(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                                    const StartOptions& options = {});

struct Finished {
  int exit_code = 0;  // -1 for a program that a signal ended or that ran out of time
  bool timed_out = false;
  std::string output;  // standard output, as bytes
  std::string errors;  // standard error, as bytes
};

// Runs a program to its end with both output streams captured (both drained while it runs, so a full
// pipe never stalls it) and standard input inherited. A program still running at `time_limit` is
// killed, and whatever it started is ended with it (its process group; on Windows, its job). Of each
// stream the first `kept_bytes` are kept; then that stream is closed, so a program that writes on gets
// a broken pipe, as from any reader that is done. Fails only when the program cannot be started.
base::Result<Finished> run_program(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                                   std::optional<std::chrono::milliseconds> time_limit = std::nullopt,
                                   std::size_t kept_bytes = std::numeric_limits<std::size_t>::max());

// Opens a URL, file or folder with the user's default handler, without waiting for it.
base::Result<void> open_with_system(const std::string& target);
// The same, told when the system refuses the target (a folder that is not there). It may wait a few
// seconds for the refusal, so it is for callers away from a window's thread.
base::Result<void> open_with_system_telling_refusal(const std::string& target);

}  // namespace platform
