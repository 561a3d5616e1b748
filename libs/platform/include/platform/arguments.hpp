#pragma once
// The program's arguments as UTF-8, the program's own path first.

#include <string>
#include <vector>

namespace platform {

// Windows hands `main` its arguments in the ANSI code page, so they are read anew from the system there.
std::vector<std::string> program_arguments(int argc, char** argv);

}  // namespace platform
