#include "base/record.hpp"
#include "commands/commands.hpp"
#include "core/updater/apply.hpp"
#include "core/updater/manifest.hpp"
#include "core/updater/version.hpp"

namespace commands {

namespace {

base::Result<base::Json> check_launcher_update() {
  const auto update = TRY(core::check_for_update());
  base::Json answer = {{"available", update.has_value()}, {"current", core::current_launcher_version}};
  if (update) {
    answer["changelog"] = update->manifest.changelog ? base::Json(*update->manifest.changelog) : base::Json(nullptr);
    answer["latest"] = update->manifest.version;
    answer["release"] = base::to_json_value(update->release);
  }
  return answer;
}

// Answers only with a failure: once the new build is on its way this process ends, as the script and
// the new program expect.
base::Result<void> download_and_apply_update(webhost::App& app) {
  TRY_VOID(core::download_and_start_update());
  app.exit(0);
  return {};
}

}  // namespace

void add_update_commands(webhost::CommandTable& table) {
  table.async("check_launcher_update", check_launcher_update);
  table.async("download_and_apply_update", download_and_apply_update);
}

}  // namespace commands
