#pragma once
// Where the launcher keeps its files. The root is asked for at every use: data_root.json is read
// anew each time, so a new or cleared override takes effect at the next operation.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/record.hpp"
#include "base/result.hpp"

namespace config {

namespace fs = std::filesystem;

fs::path data_root_dir();
fs::path default_data_root();
fs::path roaming_config_dir();
std::optional<fs::path> read_data_root_override();
base::Result<void> write_data_root_override(const std::optional<fs::path>& path);

// Moves the folder of earlier versions to the default data root once, when nothing is in the way.
void migrate_legacy_data_dir();

// True for a path that starts at a drive, a UNC share or a device (and, on Linux, at "/").
bool is_absolute_path_text(std::string_view text);

struct FolderEntry {
  std::string name;
  bool is_dir = false;
  std::uint64_t size = 0;

  static constexpr std::string_view record_name = "FolderEntry";
  static constexpr auto fields() {
    return std::tuple{base::field("name", &FolderEntry::name), base::field("is_dir", &FolderEntry::is_dir),
                      base::field("size", &FolderEntry::size)};
  }
};

// Lists a folder below the data root; a path that would leave the root is refused.
base::Result<std::vector<FolderEntry>> list_data_subdir_entries(std::string_view relative);

}  // namespace config
