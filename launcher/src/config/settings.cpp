#include "config/settings.hpp"

#include "base/files.hpp"
#include "config/data_root.hpp"
#include "config/secrets.hpp"
#include "config/services.hpp"

namespace config {

namespace {

fs::path settings_path() { return data_root_dir() / "settings.json"; }

base::Result<LauncherSettings> load_unlocked(const fs::path& path) {
  auto stored = TRY(base::load_record_file<LauncherSettings>(path));
  if (!stored) return default_launcher_settings();
  stored->curseforge_api_key = unprotect_secret(stored->curseforge_api_key);
  return std::move(*stored);
}

base::Result<void> save_unlocked(const fs::path& path, LauncherSettings settings,
                                 EmptySecret empty_key = EmptySecret::keeps_stored) {
  TRY_VOID(base::create_folders(path.parent_path()));
  // A file that cannot be read now has no key to keep; the save goes on as if there were none.
  const auto stored = base::load_record_file<LauncherSettings>(path);
  const auto stored_key = stored && *stored ? (*stored)->curseforge_api_key : std::string();
  settings.curseforge_api_key = TRY(protect_secret_over(settings.curseforge_api_key, stored_key, empty_key));
  return base::save_record_file<LauncherSettings>(path, base::to_pretty_text(settings));
}

}  // namespace

std::string LauncherSettings::default_web_service() { return service("web_service"); }

LauncherSettings default_launcher_settings() {
  LauncherSettings settings;
  settings.theme = "velk-dark";
  settings.mod_provider = "modrinth";
  return settings;
}

base::Result<LauncherSettings> load_launcher_settings() {
  const auto path = settings_path();
  const auto lock = base::lock_file(path);
  return load_unlocked(path);
}

base::Result<void> save_launcher_settings(const LauncherSettings& settings, EmptySecret empty_key) {
  const auto path = settings_path();
  const auto lock = base::lock_file(path);
  return save_unlocked(path, settings, empty_key);
}

base::Result<LauncherSettings> edit_launcher_settings(const std::function<void(LauncherSettings&)>& change) {
  LauncherSettings changed;
  TRY_VOID(edit_launcher_settings_when([&](LauncherSettings& settings) {
    change(settings);
    changed = settings;
    return true;
  }));
  return changed;
}

base::Result<void> edit_launcher_settings_when(const std::function<bool(LauncherSettings&)>& change) {
  const auto path = settings_path();
  const auto lock = base::lock_file(path);
  auto settings = TRY(load_unlocked(path));
  if (!change(settings)) return {};
  return save_unlocked(path, settings);
}

base::Json settings_to_json(const LauncherSettings& settings) { return base::to_json_value(settings); }

base::Result<LauncherSettings> launcher_settings_from_value(const base::Json& value) {
  return base::read_record<LauncherSettings>(value);
}

}  // namespace config
