#include "main/startup.hpp"

#include "config/data_root.hpp"
#include "core/modpack/custom_lists.hpp"

namespace launcher {

void setup_app() {
  config::migrate_legacy_data_dir();
  core::modpack::start_custom_packs_refresh();
}

}  // namespace launcher
