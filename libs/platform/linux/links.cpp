/*
 * Tells symbolic links by their own status, without following them; no path counts as an alias.
 */
#include <filesystem>

#include "platform/files.hpp"

namespace platform {

bool is_link(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::is_symlink(std::filesystem::symlink_status(path, error));
}

bool is_alias(const std::filesystem::path&) { return false; }

}  // namespace platform
