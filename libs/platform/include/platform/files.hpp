#pragma once
// File facilities that std::filesystem lacks: durable writes and the system's error texts.

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "base/result.hpp"

namespace platform {

// The system's description of an error, as UTF-8 text ("No such file or directory").
std::string describe_error(const std::error_code& error);
// The error of the last failed system call on this thread.
std::error_code last_error();

unsigned long process_id();

// Standard input and output carry bytes unchanged. (The Windows C runtime would otherwise turn each "\n" it
// writes into "\r\n" and stop reading at a Ctrl-Z.) Call before the streams are first used.
void use_binary_standard_streams();

// Creates or truncates `path`, writes all of `bytes` and flushes them to the disk before returning.
base::Result<void> write_and_flush(const std::filesystem::path& path, std::string_view bytes);

}  // namespace platform
