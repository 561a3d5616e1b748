#include "core/modpack/new_instance.hpp"

#include <fmt/format.h>

#include "base/files.hpp"
#include "base/paths.hpp"
#include "base/record.hpp"
#include "config/record_files.hpp"
#include "core/instance/folders.hpp"

namespace core::modpack {

base::Result<NewInstance> NewInstance::claim(std::string_view name) {
  const auto base_id = new_instance_id(name);
  const auto root = instances_folder();
  TRY_VOID(base::create_folders(root));
  for (int counter = 1;; ++counter) {
    auto id = counter == 1 ? base_id : fmt::format("{}_{}", base_id, counter);
    const auto folder = root / base::to_path(id);
    std::error_code error;
    // Creating the folder is the claim: another install that tested the same free name moves on.
    // Anything already there, a plain file too, leaves the name taken.
    if (fs::create_directory(folder, error)) return NewInstance(std::move(id), folder);
    if (error && error != std::errc::file_exists) return base::fail(base::io_error(error, folder));
  }
}

NewInstance::NewInstance(NewInstance&& other) noexcept
    : id_(std::move(other.id_)), folder_(std::move(other.folder_)), kept_(other.kept_) {
  other.kept_ = true;
}

NewInstance::~NewInstance() {
  if (!kept_) (void)base::remove_tree(folder_);
}

void make_local(config::InstanceConfig& record, const fs::path& folder, std::string_view id) {
  record.id = std::string(id);
  // The pages show an instance's icon from disk, so an icon named by a pack must be a file the pack
  // itself put into the new folder.
  if (record.icon.empty() || !is_file_inside(folder, base::to_path(record.icon))) record.icon.clear();
  if (record.settings) record.settings->custom_java_path.clear();
}

base::Json without_local_paths(base::Json instance) {
  if (!instance.is_object()) return instance;
  if (instance.contains("icon")) instance["icon"] = "";
  if (auto settings = instance.find("settings"); settings != instance.end() && settings->is_object())
    if (settings->contains("custom_java_path")) (*settings)["custom_java_path"] = "";
  return instance;
}

base::Result<void> write_instance_record(const fs::path& folder, const config::InstanceConfig& record) {
  return base::replace_file(folder / "instance.json", config::instance_config_to_pretty_json(record));
}

base::Result<std::optional<config::InstanceConfig>> read_instance_record(const fs::path& folder) {
  const auto text = TRY(base::read_text_if_exists(folder / "instance.json"));
  if (!text) return std::optional<config::InstanceConfig>();
  auto record = base::parse_as<config::InstanceConfig>(*text);
  if (!record) return std::optional<config::InstanceConfig>();
  return std::optional(std::move(*record));
}

std::string find_icon_file(const fs::path& folder) {
  for (const char* name : {".icon.png", ".icon.jpg", ".icon.webp"})
    if (base::path_exists(folder / name)) return base::to_text(folder / name);
  return {};
}

}  // namespace core::modpack
