#include "config/settings.hpp"
#include "commands/commands.hpp"
#include "core/api/client.hpp"

namespace commands {

namespace {

base::Result<base::Json> load_settings() { return config::settings_to_json(TRY(config::load_launcher_settings())); }

base::Result<void> save_settings(webhost::App& app, base::Json value) {
  auto settings = config::launcher_settings_from_value(value);
  if (!settings) return base::fail(base::Error::message("Invalid settings: " + settings.error().inner()));
  TRY_VOID(config::save_launcher_settings(*settings));
  core::reset_api_client();
  app.emit("settings_updated", nullptr);
  return {};
}

}  // namespace

void add_settings_commands(webhost::CommandTable& table) {
  table.async("load_settings", load_settings);
  table.async("save_settings", save_settings, "settings");
}

}  // namespace commands
