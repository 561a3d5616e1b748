#include "core/instance/worlds.hpp"

#include <chrono>

#include "base/files.hpp"
#include "base/paths.hpp"
#include "config/record_files.hpp"
#include "config/settings.hpp"
#include "core/instance/folders.hpp"
#include "core/instance/store.hpp"
#include "platform/files.hpp"

namespace core {

namespace {

base::Error not_an_instance(std::string_view id) {
  return base::Error::custom("Недопустимый идентификатор сборки: " + std::string(id));
}

}  // namespace

std::uint64_t unix_now() {
  const auto seconds =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  return seconds > 0 ? static_cast<std::uint64_t>(seconds) : 0;
}

std::optional<std::string> instance_name(std::string_view id) {
  const auto instances = list_instances();
  if (!instances) return std::nullopt;
  for (const auto& instance : *instances)
    if (instance.id == id) return instance.name;
  return std::nullopt;
}

std::vector<std::string> list_worlds(std::string_view instance_id) {
  std::vector<std::string> worlds;
  const auto folder = instance_folder(instance_id);
  if (!folder) return worlds;
  std::error_code error;
  for (fs::directory_iterator entry(*folder / "saves", error), end; !error && entry != end; entry.increment(error)) {
    std::error_code status_error;
    if (platform::is_link(entry->path()) || !entry->is_directory(status_error)) continue;
    worlds.push_back(base::to_text(entry->path().filename()));
  }
  return worlds;
}

base::Result<std::optional<config::LastWorldEntry>> get_last_world(const std::optional<std::string>& instance_id) {
  if (instance_id && !instance_id->empty()) {
    const auto folder = instance_folder(*instance_id);
    if (!folder) return std::optional<config::LastWorldEntry>{};
    return config::load_last_world(*folder);
  }
  return TRY(config::load_launcher_settings()).last_world;
}

base::Result<void> update_last_world(std::string_view instance_id, std::string world_name) {
  std::optional<fs::path> folder;
  if (!instance_id.empty()) {
    folder = instance_folder(instance_id);
    if (!folder) return base::fail(not_an_instance(instance_id));
  }
  const config::LastWorldEntry entry{.instance_id = std::string(instance_id),
                                     .instance_name = instance_name(instance_id).value_or(std::string(instance_id)),
                                     .world_name = std::move(world_name),
                                     .last_played = unix_now()};
  // Into the instance's own folder, never a new one: an instance deleted meanwhile is not brought back.
  if (folder) TRY_VOID(config::save_last_world(*folder, entry));
  // The home page shows the settings' entry, so a world played in any instance belongs there too.
  TRY(config::edit_launcher_settings([&](config::LauncherSettings& settings) { settings.last_world = entry; }));
  return {};
}

}  // namespace core
