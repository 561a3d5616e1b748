#include "core/instance/leftovers.hpp"

#include <filesystem>
#include <set>
#include <string>

#include "base/files.hpp"
#include "base/text.hpp"
#include "config/data_root.hpp"
#include "core/instance/folders.hpp"
#include "core/modpack/exchange.hpp"
#include "platform/files.hpp"

namespace core {

namespace {

namespace fs = std::filesystem;

const std::set<std::string> data_root_records = {"settings.json", "profiles.json", "chat_token.json",
                                                 "custom_packs_cache.json"};
const std::set<std::string> instance_records = {"instance.json", "servers.json", "last_world.json", "pack_source.json"};
const std::set<std::string> content_records = {"mods_meta.json", "resourcepacks_meta.json", "shaderpacks_meta.json",
                                               "mod_meta.json"};
constexpr const char* content_folders[] = {"mods", "resourcepacks", "shaderpacks"};

bool is_folder(const fs::path& path) {
  std::error_code error;
  return fs::is_directory(fs::symlink_status(path, error));
}

bool all_digits(std::string_view text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// A staging folder of an update that ended: its downloads go, and the folder once empty; what the
// update had set aside ("old-<n>") stays, and with it the folder.
void sweep_update_staging(const fs::path& staging) {
  base::remove_abandoned_pending_files(staging);
  std::error_code error;
  for (fs::directory_iterator entry(staging, error), end; !error && entry != end; entry.increment(error)) {
    if (!all_digits(base::to_text(entry->path().filename())) || !entry->is_regular_file(error)) continue;
    std::error_code ignored;
    fs::remove(entry->path(), ignored);
  }
  std::error_code ignored;
  fs::remove(staging, ignored);
}

void sweep_instance(const fs::path& instance) {
  base::remove_abandoned_record_siblings(instance, instance_records);
  for (const char* folder : content_folders)
    if (is_folder(instance / folder)) base::remove_abandoned_pending_files(instance / folder);
  const fs::path data = instance / ".data";
  if (!is_folder(data)) return;
  base::remove_abandoned_record_siblings(data, content_records);
  std::error_code error;
  for (fs::directory_iterator entry(data, error), end; !error && entry != end; entry.increment(error)) {
    const auto writer = modpack::update_staging_writer(base::to_text(entry->path().filename()));
    if (!writer || !is_folder(entry->path())) continue;
    if (*writer == platform::process_id() || platform::process_running(*writer)) continue;
    sweep_update_staging(entry->path());
  }
}

}  // namespace

void sweep_abandoned_leftovers() {
  base::remove_abandoned_record_siblings(config::data_root_dir(), data_root_records);
  std::error_code error;
  for (fs::directory_iterator entry(instances_folder(), error), end; !error && entry != end; entry.increment(error))
    if (is_folder(entry->path())) sweep_instance(entry->path());
}

}  // namespace core
