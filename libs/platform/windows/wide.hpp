#pragma once
// Text crosses into Win32 as UTF-16 and comes back as UTF-8, here and nowhere else.

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "base/result.hpp"

namespace platform::windows {

// Bytes that are not UTF-8 become U+FFFD.
std::wstring to_wide(std::string_view utf8);
// Unpaired surrogates, which Windows names may hold, become U+FFFD.
std::string to_utf8(std::wstring_view wide);

// The system's text for a Win32 error code, in UTF-8 and without the closing period and line break.
std::string error_text(unsigned long code);
std::error_code win32_error(unsigned long code);

// The last failed call on `path` as an Io error: the system's text, then the path.
base::Error failure_on(const std::filesystem::path& path);

}  // namespace platform::windows
