#pragma once
// A file read piece by piece, for what may be of any size.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <system_error>

namespace platform {

// A file read piece by piece, for what may be of any size. Its size is taken when it is opened, and no
// more than that is ever read: a file that grows meanwhile, such as the log of a running game, reads as
// it was when it was opened. On Windows it is opened so that others may still write, rename or replace it.
class InputFile {
 public:
  static std::expected<InputFile, std::error_code> open(const std::filesystem::path& path);

  InputFile(InputFile&& other) noexcept;
  InputFile& operator=(InputFile&& other) noexcept;
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  ~InputFile();

  // The size when the file was opened.
  std::uint64_t size() const { return size_; }
  // Fills as much of `buffer` as the rest of that size allows; 0 once it is all read, or when the file
  // was cut shorter meanwhile.
  std::expected<std::size_t, std::error_code> read(std::span<char> buffer);

 private:
  InputFile(std::intptr_t handle, std::uint64_t size) : handle_(handle), size_(size) {}
  void close();

  static constexpr std::intptr_t closed = -1;
  std::intptr_t handle_ = closed;  // the system's descriptor or handle
  std::uint64_t size_ = 0;
  std::uint64_t read_ = 0;
};

}  // namespace platform
