#pragma once
// What the command line said, read once at start and only read afterwards.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace installer {

enum class Mode { install, uninstall };

struct AppState {
  std::optional<std::filesystem::path> payload;
  Mode mode = Mode::install;
};

// `--payload PATH` (the first one counts) and `--uninstall`, each matched as a whole argument;
// anything else is ignored.
AppState read_command_line(const std::vector<std::string>& arguments);

}  // namespace installer
