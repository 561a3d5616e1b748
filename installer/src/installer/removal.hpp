#pragma once
// Taking an install off the disk: only the files it listed, then the folders they leave empty. The
// user's own files in the install folder, and the folder itself while it holds any, stay.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace installer {

namespace fs = std::filesystem;

struct RemovalFailure {
  fs::path file;
  std::string reason;
};

struct Removal {
  std::vector<RemovalFailure> failures;
  // The launcher is still there: the install is kept, entry and all, for another try.
  std::optional<RemovalFailure> launcher;
};

// Which folder to uninstall: the one the uninstall entry names, else the uninstaller's own folder.
// Only a folder that holds the record of an install into it is returned.
std::optional<fs::path> confirmed_install_folder(const std::optional<fs::path>& registered,
                                                 const fs::path& running_executable);

// Removes what the install folder's list names (files already gone and the running uninstaller,
// which the system may refuse to delete, are no failure). Unless the launcher stayed, the record of
// the install goes too, and then every folder left empty, the install folder included.
Removal remove_installed_files(const fs::path& install_folder, const fs::path& running_executable);

}  // namespace installer
