#include "platform/system.hpp"

#include <windows.h>

#include "wide.hpp"

namespace platform {

std::string_view system_name() { return "windows"; }
char class_path_separator() { return ';'; }
std::string_view java_executable_name() { return "java.exe"; }
std::string_view executable_suffix() { return ".exe"; }

std::optional<std::uint64_t> total_memory_bytes() {
  MEMORYSTATUSEX status{};
  status.dwLength = sizeof(status);
  if (!::GlobalMemoryStatusEx(&status)) return std::nullopt;
  return status.ullTotalPhys;
}

// The C runtime's copy of the environment is ANSI and may miss changes made through Win32, so ask the system.
std::optional<std::string> environment(std::string_view name) {
  const std::wstring wide_name = windows::to_wide(name);
  std::wstring value(64, L'\0');
  for (;;) {
    ::SetLastError(ERROR_SUCCESS);
    const DWORD length = ::GetEnvironmentVariableW(wide_name.c_str(), value.data(), static_cast<DWORD>(value.size()));
    if (length == 0) {
      if (::GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
      return std::string();
    }
    if (length < value.size()) {
      value.resize(length);
      return windows::to_utf8(value);
    }
    value.resize(length);
  }
}

}  // namespace platform
