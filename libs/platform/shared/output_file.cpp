// The life of an output file, the same on every system; each closes and writes its own way.
#include <utility>

#include "platform/files.hpp"

namespace platform {

OutputFile::OutputFile(OutputFile&& other) noexcept
    : handle_(std::exchange(other.handle_, closed)), path_(std::move(other.path_)) {}

OutputFile& OutputFile::operator=(OutputFile&& other) noexcept {
  if (this != &other) {
    close();
    handle_ = std::exchange(other.handle_, closed);
    path_ = std::move(other.path_);
  }
  return *this;
}

OutputFile::~OutputFile() { close(); }

}  // namespace platform
