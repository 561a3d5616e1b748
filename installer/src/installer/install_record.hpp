#pragma once
// What an install writes about itself into `.installer_meta`: install_info.json, which names the
// folder and lets an uninstall confirm it, and installed_files.json, the files the install placed,
// which are all that an uninstall removes.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "base/record.hpp"
#include "base/result.hpp"

namespace installer {

namespace fs = std::filesystem;

struct InstallInfo {
  std::string install_path;
  std::string version;

  static constexpr std::string_view record_name = "InstallInfo";
  static constexpr auto fields() {
    return std::tuple{base::field("install_path", &InstallInfo::install_path),
                      base::field("version", &InstallInfo::version)};
  }
};

struct InstalledFiles {
  // Relative to the install folder, "/" between names.
  std::vector<std::string> files;

  static constexpr std::string_view record_name = "InstalledFiles";
  static constexpr auto fields() { return std::tuple{base::field("files", &InstalledFiles::files)}; }
};

// Writes install_info.json for the folder as the page named it.
base::Result<void> write_install_info(const fs::path& folder, std::string_view install_path);

// True when the folder holds an install_info.json that names this very folder: only such a folder
// is ever uninstalled.
bool holds_install_of(const fs::path& folder);

// The files an earlier install listed, followed by `added` ones it did not list yet.
std::vector<std::string> merged_file_list(std::vector<std::string> earlier, const std::vector<std::string>& added);

// Adds `added` to the folder's installed_files.json, keeping what earlier installs listed.
base::Result<void> record_installed_files(const fs::path& folder, const std::vector<std::string>& added);

// The listed files as paths inside the folder. A listed name that would leave the folder is dropped:
// an edited list must not make an uninstall delete anything else.
std::vector<fs::path> listed_files(const fs::path& folder);

// Two spellings of one folder: the same names in order, with "/" and "\" alike and empty and "."
// components not counting. Names are compared exactly.
bool same_folder(std::string_view a, std::string_view b);

}  // namespace installer
