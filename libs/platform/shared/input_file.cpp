// The life of an input file, the same on every system; each opens, reads and closes its own way.
#include <utility>

#include "platform/input_file.hpp"

namespace platform {

InputFile::InputFile(InputFile&& other) noexcept
    : handle_(std::exchange(other.handle_, closed)), size_(other.size_), read_(other.read_) {}

InputFile& InputFile::operator=(InputFile&& other) noexcept {
  if (this != &other) {
    close();
    handle_ = std::exchange(other.handle_, closed);
    size_ = other.size_;
    read_ = other.read_;
  }
  return *this;
}

InputFile::~InputFile() { close(); }

}  // namespace platform
