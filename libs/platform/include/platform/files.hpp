#pragma once
// File facilities that std::filesystem lacks: durable writes and the system's error texts.

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "base/result.hpp"

namespace platform {

// The system's description of an error, as UTF-8 text ("No such file or directory").
std::string describe_error(const std::error_code& error);
// The error of the last failed system call on this thread.
std::error_code last_error();

unsigned long process_id();

// True for an entry that leads elsewhere: a symbolic link and, on Windows, a junction or another
// name-surrogate reparse point. Such an entry is never walked into, nor deleted through.
bool is_link(const std::filesystem::path& path);

// Creates or truncates `path`, writes all of `bytes` and flushes them to the disk before returning.
base::Result<void> write_and_flush(const std::filesystem::path& path, std::string_view bytes);

}  // namespace platform

namespace platform {

// While alive, the calling thread converts text as UTF-8 whatever the user's locale, so that
// archive entry names survive in a C locale too.
class Utf8TextScope {
 public:
  Utf8TextScope();
  ~Utf8TextScope();
  Utf8TextScope(const Utf8TextScope&) = delete;
  Utf8TextScope& operator=(const Utf8TextScope&) = delete;

 private:
  void* previous_ = nullptr;
};

}  // namespace platform
