#include "main/startup.hpp"

#include "config/data_root.hpp"

namespace launcher {

void setup_app() { config::migrate_legacy_data_dir(); }

}  // namespace launcher
