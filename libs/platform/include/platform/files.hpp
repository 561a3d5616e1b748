#pragma once
// File facilities that std::filesystem lacks: durable writes and the system's error texts.

#include <cstdint>
#include <expected>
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
// Whether a process of this id is running now, on this machine.
bool process_running(unsigned long id);

// True for an entry that leads elsewhere: a symbolic link and, on Windows, a junction or another
// name-surrogate reparse point. Such an entry is never walked into, nor deleted through.
bool is_link(const std::filesystem::path& path);

// True when `path` reaches an existing entry that its folder holds under another name than the
// path's last component: Windows also finds an entry by its 8.3 short name ("VERY~20B") or in
// another letter case. Such a spelling names no entry of ours. Always false on Linux.
bool is_alias(const std::filesystem::path& path);

// A write past the file size limit that the process was started with fails with its own error, as a
// full disk does, instead of ending the program. Call once at start-up; programs it starts keep the
// usual behaviour.
void refuse_writes_past_size_limit();

// Standard input and output carry bytes unchanged. (The Windows C runtime would otherwise turn each "\n" it
// writes into "\r\n" and stop reading at a Ctrl-Z.) Call before the streams are first used.
void use_binary_standard_streams();

// The whole content of a file. On Windows it is opened so that others may still rename or replace it meanwhile.
std::expected<std::string, std::error_code> read_whole_file(const std::filesystem::path& path);

// Renames `from` to `to` in one step, replacing a file that is there. Windows refuses while anyone (a reader,
// a virus scanner) has `to` open without sharing its deletion; such a refusal is tried again for a while.
std::error_code move_replacing(const std::filesystem::path& from, const std::filesystem::path& to);
// Whether a move failed only because its two places lie on different file systems (volumes), as when
// a folder is a link to another disk: the file can still be copied there.
bool crosses_file_systems(const std::error_code& error);

// Creates or truncates `path`, writes all of `bytes` and flushes them to the disk before returning.
base::Result<void> write_and_flush(const std::filesystem::path& path, std::string_view bytes);

// A file written piece by piece, for what arrives in pieces (downloads). It is always a new file:
// one that exists already is an error, never overwritten.
class OutputFile {
 public:
  static base::Result<OutputFile> create_new(const std::filesystem::path& path);

  OutputFile(OutputFile&& other) noexcept;
  OutputFile& operator=(OutputFile&& other) noexcept;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  // Closes a file that was not finished, without flushing it.
  ~OutputFile();

  base::Result<void> write(std::string_view bytes);
  // Flushes everything written to the disk and closes the file.
  base::Result<void> finish();
  // Closes the file without flushing it; nothing is written afterwards.
  void close();

 private:
  OutputFile(std::intptr_t handle, std::filesystem::path path) : handle_(handle), path_(std::move(path)) {}

  static constexpr std::intptr_t closed = -1;
  std::intptr_t handle_ = closed;  // the system's descriptor or handle
  std::filesystem::path path_;
};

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
