#pragma once
// Shortcuts that start an installed program: .lnk files on Windows, .desktop entries on Linux.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.hpp"

namespace platform {

// ".lnk" or ".desktop": what a shortcut file's name ends with.
std::string_view shortcut_suffix();

// The folder whose subfolders make the user's program menu: the Start menu's Programs folder on
// Windows, $XDG_DATA_HOME/applications on Linux.
std::optional<std::filesystem::path> program_menu_folder();

struct Shortcut {
  std::filesystem::path target;  // the program, which must exist
  std::string name;              // what a menu shows; Windows takes it from the file name instead
  std::filesystem::path icon;    // a picture to show on Linux, or empty; Windows shows the program's own
};

// Writes a shortcut that starts `target` with no arguments in the target's folder, replacing `file`.
base::Result<void> write_shortcut(const std::filesystem::path& file, const Shortcut& shortcut);

}  // namespace platform
