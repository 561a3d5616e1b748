#pragma once
// The launcher's shortcuts: one on the desktop, one in a folder of its own in the program menu.

#include <filesystem>

#include "base/result.hpp"

namespace installer {

base::Result<void> create_shortcuts(const std::filesystem::path& install_folder);

// Removes the two shortcut files and the menu folder once it is empty; what is gone already is
// no failure.
void remove_shortcuts();

}  // namespace installer
