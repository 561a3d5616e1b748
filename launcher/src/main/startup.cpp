#include "main/startup.hpp"

#include "config/data_root.hpp"
#include "core/instance/leftovers.hpp"
#include "core/modpack/custom_lists.hpp"
#include "core/modpack/temp_files.hpp"
#include "platform/files.hpp"

namespace launcher {

void setup_app() {
  platform::refuse_writes_past_size_limit();
  config::migrate_legacy_data_dir();
  // Before any command runs, so that nothing of this run is swept away.
  core::modpack::sweep_temporary_files();
  core::sweep_abandoned_leftovers();
  core::modpack::start_custom_packs_refresh();
}

}  // namespace launcher
