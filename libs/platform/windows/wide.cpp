/*
 * Converts text between UTF-8 and UTF-16 and turns Win32 error codes into messages, error codes
 * and Io errors. Each conversion first asks for the size and then fills a string of that size.
 * Text on its way to UTF-8 has its surrogates repaired beforehand, system messages included.
 */
#include "wide.hpp"

#include <windows.h>

#include "platform/files.hpp"

namespace platform::windows {

namespace {

bool is_high_surrogate(wchar_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool is_low_surrogate(wchar_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// WideCharToMultiByte's handling of a lone surrogate differs between Windows versions, so they are replaced first.
std::wstring with_paired_surrogates(std::wstring_view wide) {
  std::wstring out(wide);
  for (std::size_t i = 0; i < out.size(); ++i) {
    // A proper pair is stepped over whole, or its low half would be judged alone next. D83D DE00
    // stays as it is, while D83D 0041 becomes FFFD 0041; the length never changes.
    if (is_high_surrogate(out[i]) && i + 1 < out.size() && is_low_surrogate(out[i + 1])) {
      ++i;
    } else if (is_high_surrogate(out[i]) || is_low_surrogate(out[i])) {
      out[i] = 0xFFFD;
    }
  }
  return out;
}

}  // namespace

std::wstring to_wide(std::string_view utf8) {
  if (utf8.empty()) return {};
  const int size = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), size);
  return wide;
}

std::string to_utf8(std::wstring_view wide) {
  if (wide.empty()) return {};
  const std::wstring valid = with_paired_surrogates(wide);
  const int length = static_cast<int>(valid.size());
  const int size = ::WideCharToMultiByte(CP_UTF8, 0, valid.data(), length, nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(size), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, valid.data(), length, utf8.data(), size, nullptr, nullptr);
  return utf8;
}

std::string error_text(unsigned long code) {
  wchar_t* buffer = nullptr;
  const DWORD flags = FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
  const DWORD length = ::FormatMessageW(flags, nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  // On failure the buffer is still null and the length 0, which gives an empty text; LocalFree
  // accepts the null.
  std::wstring text(buffer != nullptr ? buffer : L"", length);
  ::LocalFree(buffer);
  while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' ' || text.back() == L'.'))
    text.pop_back();
  // Also reached when the message held nothing but the characters trimmed above.
  if (text.empty()) return "system error " + std::to_string(code);
  return to_utf8(text);
}

std::error_code win32_error(unsigned long code) { return {static_cast<int>(code), std::system_category()}; }

base::Error failure_on(const std::filesystem::path& path) {
  // Read before anything else here, since converting the path or building strings may change the
  // thread's last error. Callers must likewise make no other system call between the failure and
  // this one.
  const std::error_code error(static_cast<int>(::GetLastError()), std::system_category());
  const auto name = path.u8string();
  return base::Error::io(describe_error(error) + " (" + std::string(name.begin(), name.end()) + ")");
}

}  // namespace platform::windows
