#include "core/instance/store.hpp"

#include <array>
#include <limits>

#include "base/files.hpp"
#include "base/paths.hpp"
#include "base/text.hpp"
#include "config/record_files.hpp"
#include "core/instance/folders.hpp"
#include "core/instance/hold.hpp"
#include "core/instance/orderings.hpp"
#include "platform/files.hpp"

namespace core {

namespace {

constexpr std::string_view not_found = "Сборка не найдена";
constexpr std::string_view record_file = "instance.json";

// A taken name is any entry at all, so that a stray file never ends up beside an instance of its name.
bool is_taken(const fs::path& folder) {
  std::error_code error;
  return fs::exists(folder, error) || fs::is_symlink(fs::symlink_status(folder, error));
}

// Claims the folder by creating it, so two creations of one name at once never share a folder.
base::Result<fs::path> claim_instance_folder(std::string_view name) {
  TRY_VOID(base::create_folders(instances_folder()));
  const std::string base_id = new_instance_id(name);
  for (unsigned n = 1;; ++n) {
    const std::string id = n == 1 ? base_id : base_id + "_" + std::to_string(n);
    const fs::path folder = instances_folder() / base::to_path(id);
    std::error_code error;
    if (fs::create_directory(folder, error)) return folder;
    if (!is_taken(folder)) return base::fail(base::io_error(error, folder));
  }
}

std::string copy_icon(const fs::path& folder, const std::string& source_text) {
  const fs::path source = base::to_path(source_text);
  const std::string file_name = base::to_text(source.filename());
  const auto dot = file_name.rfind('.');
  const std::string extension = dot == std::string::npos || dot == 0 ? "png" : file_name.substr(dot + 1);
  const fs::path target = folder / base::to_path("icon." + extension);
  std::error_code ignored;
  fs::copy_file(source, target, fs::copy_options::overwrite_existing, ignored);
  return icon_path_text(target);
}

// The pages show a local icon from disk, so only a file inside the instance's own folder is one: a
// record copied in from elsewhere cannot make the launcher serve any other file of the user's.
std::optional<std::string> existing_icon(const fs::path& folder, const std::string& stored) {
  const auto local_icon = [&](const fs::path& path) -> std::optional<std::string> {
    if (!is_file_inside(folder, path)) return std::nullopt;
    return icon_path_text(path);
  };
  // A stored path to a file elsewhere is not handed on even as it stands, since the page would load it.
  std::optional<std::string> otherwise;
  const std::string trimmed(base::trim(stored));
  if (!trimmed.empty()) {
    if (trimmed.starts_with("http://") || trimmed.starts_with("https://")) return trimmed;
    const fs::path path = base::to_path(trimmed);
    if (path.is_absolute()) {
      if (auto icon = local_icon(path)) return icon;
      if (base::path_exists(path)) otherwise = "";
    }
    if (const auto joined = base::contained_join(folder, trimmed)) {
      if (auto icon = local_icon(*joined)) return icon;
      if (base::path_exists(*joined)) otherwise = "";
    }
  }
  for (const char* name : {"instance.png", "icon.png", "icon.jpg", "icon.webp"})
    if (auto icon = local_icon(folder / name)) return icon;
  std::error_code error;
  for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
    const auto name = entry->path().filename();
    if (name == ".icon.png" || name == ".icon.jpg" || name == ".icon.webp")
      if (auto icon = local_icon(entry->path())) return icon;
  }
  return otherwise;
}

base::Result<std::optional<config::InstanceConfig>> read_instance(const fs::path& folder) {
  const auto text = TRY(base::read_text_if_exists(folder / record_file));
  if (!text) return std::optional<config::InstanceConfig>{};
  auto record = base::parse_as<config::InstanceConfig>(*text);
  if (!record) return std::optional<config::InstanceConfig>{};
  return std::optional(std::move(*record));
}

base::Result<void> write_instance(const fs::path& folder, const config::InstanceConfig& record) {
  return base::save_record_file<config::InstanceConfig>(folder / record_file,
                                                        config::instance_config_to_pretty_json(record));
}

}  // namespace

base::Result<std::string> create_instance_dir(const NewInstance& instance) {
  const fs::path folder = TRY(claim_instance_folder(instance.name));
  std::string icon;
  if (instance.icon_source && !instance.icon_source->empty() && base::path_exists(base::to_path(*instance.icon_source)))
    icon = copy_icon(folder, *instance.icon_source);
  const std::string id = base::to_text(folder.filename());
  const config::InstanceConfig record{.id = id,
                                      .name = instance.name,
                                      .game_version = instance.game_version,
                                      .loader = instance.loader,
                                      .loader_version = instance.loader_version,
                                      .icon = icon};
  TRY_VOID(write_instance(folder, record));
  return id;
}

base::Result<std::vector<config::InstanceConfig>> list_instances() {
  const fs::path root = instances_folder();
  TRY_VOID(base::create_folders(root));
  std::vector<config::InstanceConfig> instances;
  std::error_code error;
  for (fs::directory_iterator entry(root, error), end; !error && entry != end; entry.increment(error)) {
    const fs::path folder = entry->path();
    // A folder that no id can name (made by hand, say with a colon) could be shown but never changed.
    if (!base::is_plain_name(base::to_text(folder.filename()))) continue;
    auto record = read_instance(folder);
    if (!record || !*record) continue;
    auto& instance = **record;
    instance.id = base::to_text(folder.filename());
    if (auto icon = existing_icon(folder, instance.icon)) instance.icon = std::move(*icon);
    instances.push_back(std::move(instance));
  }
  return instances;
}

base::Result<void> edit_instance_config(std::string_view id,
                                        const std::function<void(config::InstanceConfig&)>& change) {
  const auto folder = instance_folder(id);
  if (!folder) return base::fail(base::Error::custom(std::string(not_found)));
  const auto lock = base::lock_file(*folder / record_file);
  auto record = TRY(read_instance(*folder));
  if (!record) return base::fail(base::Error::custom(std::string(not_found)));
  record->id = std::string(id);
  change(*record);
  return write_instance(*folder, *record);
}

base::Result<void> set_instance_core(std::string_view id, std::string game_version, std::string loader,
                                     std::string loader_version) {
  return edit_instance_config(id, [&](config::InstanceConfig& record) {
    record.game_version = std::move(game_version);
    record.loader = std::move(loader);
    record.loader_version = std::move(loader_version);
  });
}

base::Result<void> set_instance_settings(std::string_view id, config::InstanceSettings settings) {
  return edit_instance_config(id, [&](config::InstanceConfig& record) { record.settings = std::move(settings); });
}

base::Result<void> set_instance_name(std::string_view id, std::string name) {
  return edit_instance_config(id, [&](config::InstanceConfig& record) { record.name = std::move(name); });
}

base::Result<void> add_instance_playtime(std::string_view id, std::uint64_t seconds) {
  if (seconds == 0) return {};
  const auto folder = instance_folder(id);
  if (!folder) return {};
  const fs::path path = *folder / record_file;
  const auto lock = base::lock_file(path);
  const auto text = TRY(base::read_text_if_exists(path));
  if (!text) return {};
  auto record = base::parse_as<config::InstanceConfig>(*text);
  if (!record) return base::fail(base::Error::custom("instance.json: " + record.error().inner()));
  const auto room = std::numeric_limits<std::uint64_t>::max() - record->playtime;
  record->playtime += seconds < room ? seconds : room;
  record->id = std::string(id);
  return write_instance(*folder, *record);
}

base::Result<void> remove_pack_source(std::string_view id) {
  const auto folder = instance_folder(id);
  if (!folder) return {};
  const auto hold = TRY(hold_instance(id, InstanceUse::changing));
  const fs::path path = *folder / "pack_source.json";
  std::error_code error;
  fs::remove(path, error);
  if (error) return base::fail(base::io_error(error, path));
  return {};
}

std::vector<std::string> list_instance_subfolders(std::string_view id) {
  std::vector<std::string> names;
  const auto folder = instance_folder(id);
  if (!folder) return names;
  std::error_code error;
  for (fs::directory_iterator entry(*folder, error), end; !error && entry != end; entry.increment(error)) {
    std::error_code status_error;
    if (platform::is_link(entry->path()) || !entry->is_directory(status_error)) continue;
    std::string name = base::to_text(entry->path().filename());
    if (name.starts_with('.') || name == "crash-reports") continue;
    names.push_back(std::move(name));
  }
  sort_subfolder_names(names);
  return names;
}

}  // namespace core
