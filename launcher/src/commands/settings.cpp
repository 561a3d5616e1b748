#include <optional>

#include "commands/commands.hpp"
#include "config/settings.hpp"
#include "core/api/client.hpp"

namespace commands {

namespace {

base::Result<base::Json> load_settings() { return config::settings_to_json(TRY(config::load_launcher_settings())); }

// A page's copy holds an empty key where the key store could not be read when it was loaded, so an
// empty key clears the stored one only when the page says the user emptied the field.
base::Result<void> save_settings(webhost::App& app, base::Json value, std::optional<bool> clear_curseforge_key) {
  auto settings = config::launcher_settings_from_value(value);
  if (!settings) return base::fail(base::Error::message("Invalid settings: " + settings.error().inner()));
  TRY_VOID(config::save_launcher_settings(*settings, clear_curseforge_key.value_or(false)
                                                         ? config::EmptySecret::clears_stored
                                                         : config::EmptySecret::keeps_stored));
  core::reset_api_client();
  app.emit("settings_updated", nullptr);
  return {};
}

}  // namespace

void add_settings_commands(webhost::CommandTable& table) {
  table.async("load_settings", load_settings);
  table.async("save_settings", save_settings, "settings", "clearCurseforgeKey");
}

}  // namespace commands
