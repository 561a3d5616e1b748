#pragma once
// Programs start from an argument list, never through a shell, and without a console window.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/result.hpp"

namespace platform {

struct StartOptions {
  std::filesystem::path working_folder;  // empty: inherit
  bool detached = false;                 // outlives us, no streams
};

struct Started {
  long pid = 0;
};

base::Result<Started> start_program(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                                    const StartOptions& options = {});

// Opens a URL, file or folder with the user's default handler.
base::Result<void> open_with_system(const std::string& target);

}  // namespace platform
