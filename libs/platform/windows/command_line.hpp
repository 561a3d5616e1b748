#pragma once
// Windows hands a program one command line, which the program's C runtime splits back into arguments.

#include <filesystem>
#include <string>
#include <vector>

namespace platform::windows {

// Quotes each argument so that the C runtime's rules give it back unchanged: backslashes count only before a
// quotation mark, where each must be doubled.
std::wstring quote_argument(std::wstring_view argument);
std::wstring command_line(const std::filesystem::path& program, const std::vector<std::string>& arguments);

}  // namespace platform::windows
