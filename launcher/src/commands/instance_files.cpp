// Commands that hand an instance's files to the user: the folder in the file browser, a backup.

#include "base/paths.hpp"
#include "commands/commands.hpp"
#include "config/data_root.hpp"
#include "core/instance/backup.hpp"
#include "core/instance/folders.hpp"
#include "platform/process.hpp"

namespace commands {

namespace {

// The id comes from the page, so it is turned into a folder by core::instance_folder, never joined
// to a path here. An id it refuses ends in an error before the system is asked to open anything.
base::Result<void> open_folder(std::string id) {
  const auto folder = core::instance_folder(id);
  if (!folder) return base::fail(base::Error::custom("Недопустимый идентификатор сборки: " + id));
  return platform::open_with_system_telling_refusal(base::to_text(*folder));
}

base::Result<void> open_launcher_data_folder() {
  return platform::open_with_system_telling_refusal(base::to_text(config::data_root_dir()));
}

base::Result<std::string> backup_instance_zip(webhost::App& app, std::string instance_id) {
  // The user picks the target before any work starts, so cancelling leaves nothing to clean up.
  // Instance "abc" is offered as "abc-backup.zip".
  const auto target = app.ask({.kind = base::DialogKind::save_file,
                               .title = "Сохранить резервную копию сборки",
                               .default_name = instance_id + "-backup.zip"});
  if (!target) return base::fail(base::Error::message("Отменено"));
  // A failed backup returns its error from here, so the page gets a path only for a backup that
  // was written.
  TRY_VOID(core::write_instance_backup(instance_id, *target));
  return base::to_text(*target);
}

}  // namespace

void add_instance_file_commands(webhost::CommandTable& table) {
  table.async("open_folder", open_folder, "id");
  table.async("open_launcher_data_folder", open_launcher_data_folder);
  table.async("backup_instance_zip", backup_instance_zip, "instanceId");
}

}  // namespace commands
