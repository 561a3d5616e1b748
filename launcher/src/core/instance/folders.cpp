#include "core/instance/folders.hpp"

#include "base/paths.hpp"
#include "base/text.hpp"
#include "config/data_root.hpp"
#include "platform/files.hpp"

namespace core {

fs::path instances_folder() { return config::data_root_dir() / "instances"; }

std::optional<fs::path> instance_folder(std::string_view id) {
  if (!base::is_plain_name(id)) return std::nullopt;
  auto folder = instances_folder() / base::to_path(id);
  // Windows would also take a folder's short name or another letter case for it.
  if (platform::is_alias(folder)) return std::nullopt;
  return folder;
}

std::string instance_id_from_name(std::string_view name) {
  std::string kept;
  for (std::size_t offset = 0; offset < name.size();) {
    const char32_t c = base::next_code_point(name, offset);
    if (base::is_alphabetic(c) || base::is_numeric(c) || c == U'-' || c == U'_' || c == U' ')
      base::append_utf8(kept, c);
  }
  const auto trimmed = base::trim(kept);
  std::string id = base::replace_all(trimmed, " ", "_");
  return id.empty() ? "instance" : id;
}

bool is_file_inside(const fs::path& folder, const fs::path& path) {
  std::error_code error;
  const auto file = fs::canonical(path, error);
  if (error || !fs::is_regular_file(file, error)) return false;
  const auto inside = fs::canonical(folder, error);
  if (error || !base::is_within(inside, file)) return false;
  // Where the canonical form keeps links as they are (Windows), one below the folder could still lead out.
  for (auto step = file; step != inside && step.has_relative_path(); step = step.parent_path())
    if (platform::is_link(step)) return false;
  return true;
}

std::string new_instance_id(std::string_view name) {
  auto id = instance_id_from_name(name);
  if (!base::is_plain_name(id)) id += "_";
  return id;
}

std::string icon_path_text(const fs::path& path) {
  std::error_code error;
  const auto canonical = fs::canonical(path, error);
  return base::to_text(error ? path : canonical);
}

}  // namespace core
