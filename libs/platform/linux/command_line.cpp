/*
 * Copies the arguments, program name included, into strings of their own.
 */
#include "platform/command_line.hpp"

namespace platform {

std::vector<std::string> command_line(int argc, char** argv) { return {argv, argv + argc}; }

}  // namespace platform
