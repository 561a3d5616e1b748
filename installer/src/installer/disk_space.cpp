#include "installer/disk_space.hpp"

#include "base/paths.hpp"
#include "installer/names.hpp"
#include "installer/payload.hpp"
#include "platform/disk.hpp"
#include "platform/folders.hpp"

namespace installer {

DiskSpaceInfo disk_space_info(std::uint64_t free_bytes, std::uint64_t needed_bytes) {
  constexpr double gib = 1024.0 * 1024.0 * 1024.0;
  return {static_cast<double>(free_bytes) / gib, static_cast<double>(needed_bytes) / gib, free_bytes > needed_bytes};
}

namespace {

// The run writes a copy of the installer beside the launcher as its uninstaller.
std::uint64_t uninstaller_bytes() {
  std::error_code error;
  const auto size = fs::file_size(platform::executable_path(), error);
  return error ? 0 : size;
}

}  // namespace

DiskSpaceInfo check_disk_space(std::string_view install_path, const std::optional<fs::path>& payload) {
  // Without a payload the working folder is measured in its place.
  const std::uint64_t needed = payload_size(payload.value_or(fs::path("."))).value_or(unmeasured_payload_bytes);
  return disk_space_info(platform::free_bytes_for(base::to_path(install_path)), needed + uninstaller_bytes());
}

std::optional<fs::path> default_install_folder(const std::vector<std::optional<fs::path>>& bases) {
  for (const auto& base_folder : bases)
    if (base_folder && base_folder->is_absolute()) return *base_folder / base::to_path(display_name);
  return std::nullopt;
}

std::string default_install_path() {
  const auto folder = default_install_folder(platform::program_folder_bases());
  std::error_code error;
  return base::to_text(folder.value_or(fs::absolute(base::to_path(display_name), error)));
}

bool is_usable_install_path(std::string_view path) {
  const fs::path folder = base::to_path(path);
  if (!folder.is_absolute()) return false;
  std::error_code error;
  if (fs::exists(folder, error) && !fs::is_directory(folder, error)) return false;
  const fs::path parent = folder.parent_path();
  // A root has no folder above it and is usable as it stands.
  if (parent == folder || !folder.has_relative_path()) return true;
  return fs::is_directory(parent, error);
}

}  // namespace installer
