/*
 * Rebuilds the program's arguments from the wide command line of Windows, and falls back to argv
 * if that cannot be split.
 */
#include "platform/arguments.hpp"

#include <windows.h>

// shellapi.h needs the types of windows.h.
#include <shellapi.h>

#include "system_text.hpp"

namespace platform {

std::vector<std::string> program_arguments(int argc, char** argv) {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) return {argv, argv + argc};
  std::vector<std::string> out;
  for (int i = 0; i < count; ++i) {
    out.push_back(windows_text::narrow(wide[i]));
  }
  // The pointers and their strings are one allocation, so one call frees both.
  LocalFree(wide);
  return out;
}

}  // namespace platform
