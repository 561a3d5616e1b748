#pragma once
// What the rest of the code needs to know about the system it runs on, as data.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// "windows" or "linux": the name in library rules, runtime queries and the pages.
std::string_view system_name();
// ";" on Windows, ":" elsewhere.
char class_path_separator();
// "java.exe" or "java".
std::string_view java_executable_name();
// ".exe" or "".
std::string_view executable_suffix();

// Total physical memory in bytes, when the system tells it.
std::optional<std::uint64_t> total_memory_bytes();

std::optional<std::string> environment(std::string_view name);

}  // namespace platform
