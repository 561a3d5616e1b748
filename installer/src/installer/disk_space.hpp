#pragma once
// The folder the page proposes first, and whether the payload fits on the chosen folder's volume.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/record.hpp"

namespace installer {

namespace fs = std::filesystem;

struct DiskSpaceInfo {
  double available_gb = 0;
  double required_gb = 0;
  bool enough = false;

  static constexpr std::string_view record_name = "DiskSpaceInfo";
  static constexpr auto fields() {
    using R = DiskSpaceInfo;
    return std::tuple{base::field("available_gb", &R::available_gb), base::field("required_gb", &R::required_gb),
                      base::field("enough", &R::enough)};
  }
};

// What is counted when the payload cannot be measured.
inline constexpr std::uint64_t unmeasured_payload_bytes = 100ull << 20;

DiskSpaceInfo disk_space_info(std::uint64_t free_bytes, std::uint64_t needed_bytes);

// Measures what the install writes, the unpacked payload (the working folder when none was given) and
// the uninstaller copy, against the room on the install folder's volume.
DiskSpaceInfo check_disk_space(std::string_view install_path, const std::optional<fs::path>& payload);

// "Pellisar Launcher" in the first of `bases` that is an absolute folder.
std::optional<fs::path> default_install_folder(const std::vector<std::optional<fs::path>>& bases);

// "Pellisar Launcher" below the first absolute base the system proposes for a program of one user.
std::string default_install_path();

// Whether the page may offer the path: absolute, not a file, and its parent folder exists.
bool is_usable_install_path(std::string_view path);

}  // namespace installer
