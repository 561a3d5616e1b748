/*
 * Answers for Linux what differs between platforms: fixed names and separators, the memory size
 * and environment variables.
 */
#include "platform/system.hpp"

#include <sys/sysinfo.h>
#include <cstdlib>

namespace platform {

std::string_view system_name() { return "linux"; }
char class_path_separator() { return ':'; }
std::string_view java_executable_name() { return "java"; }
std::string_view executable_suffix() { return ""; }

std::optional<std::uint64_t> total_memory_bytes() {
  struct sysinfo info {};
  if (::sysinfo(&info) != 0) return std::nullopt;
  // The total is counted in units of mem_unit bytes, and is widened first so that the product is
  // computed in 64 bits.
  return static_cast<std::uint64_t>(info.totalram) * info.mem_unit;
}

std::optional<std::string> environment(std::string_view name) {
  const char* value = std::getenv(std::string(name).c_str());
  // A variable that is set but empty gives an empty string instead.
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

}  // namespace platform
