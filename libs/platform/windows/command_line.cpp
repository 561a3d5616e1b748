#include "command_line.hpp"

#include "wide.hpp"

namespace platform::windows {

std::wstring quote_argument(std::wstring_view argument) {
  if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring_view::npos)
    return std::wstring(argument);
  std::wstring quoted = L"\"";
  std::size_t backslashes = 0;
  for (const wchar_t unit : argument) {
    if (unit == L'\\') {
      ++backslashes;
      continue;
    }
    // Backslashes before a quotation mark are doubled and the mark itself escaped; elsewhere they stand for themselves.
    if (unit == L'"') backslashes = backslashes * 2 + 1;
    quoted.append(backslashes, L'\\');
    backslashes = 0;
    quoted.push_back(unit);
  }
  // The closing quotation mark must not be escaped by a trailing backslash.
  quoted.append(backslashes * 2, L'\\');
  quoted.push_back(L'"');
  return quoted;
}

// The program's own name is split by simpler rules, without escapes; a path cannot hold a quotation mark, so
// enclosing it is enough.
std::wstring command_line(const std::filesystem::path& program, const std::vector<std::string>& arguments) {
  std::wstring line = L"\"" + program.native() + L"\"";
  for (const auto& argument : arguments) line += L" " + quote_argument(to_wide(argument));
  return line;
}

}  // namespace platform::windows
