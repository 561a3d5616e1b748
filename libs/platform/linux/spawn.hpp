#pragma once
// Starting a program from an argument list with posix_spawnp, the one way every facility here starts one.

#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "base/result.hpp"

extern char** environ;

namespace platform::posix {

// Both ends are closed on exec, so a started program holds only the end it was given.
class Pipe {
 public:
  Pipe() {
    if (::pipe2(ends_.data(), O_CLOEXEC) != 0) ends_ = {-1, -1};
  }
  ~Pipe() {
    close_read();
    close_write();
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;

  bool valid() const { return ends_[0] >= 0; }
  int read_end() const { return ends_[0]; }
  int write_end() const { return ends_[1]; }
  void close_read() { close_end(0); }
  void close_write() { close_end(1); }
  // The read end, no longer closed by this pipe.
  int release_read() { return std::exchange(ends_[0], -1); }

 private:
  void close_end(int which) {
    if (ends_[which] >= 0) ::close(ends_[which]);
    ends_[which] = -1;
  }
  std::array<int, 2> ends_{};
};

// Where one of the started program's standard streams goes: ours, /dev/null, or a descriptor of ours.
inline constexpr int inherited = -1;
inline constexpr int nowhere = -2;

struct SpawnOptions {
  std::filesystem::path working_folder;  // empty: ours
  int input = inherited;
  int output = inherited;
  int errors = inherited;
  // A session of its own: it neither hears our terminal's hang-up nor ends with our group.
  bool own_session = false;
  // A process group of its own, led by the program, so that what it starts can be ended with it.
  bool own_group = false;
  char* const* environment = environ;
};

// The program is looked up on the search path when its name has no slash.
base::Result<pid_t> spawn(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                          const SpawnOptions& options = {});

// Waits for the program to end: its exit code, or -1 when a signal ended it.
int wait_for_exit(pid_t pid);

// The texts as the NULL-ended array of pointers that exec wants; the texts must outlive it.
std::vector<char*> pointers_to(std::vector<std::string>& texts);

}  // namespace platform::posix
