#pragma once
// The launcher-wide settings record and settings.json.

#include <functional>

#include "base/json.hpp"
#include "base/result.hpp"
#include "config/records.hpp"
#include "config/secrets.hpp"

namespace config {

LauncherSettings default_launcher_settings();

// The defaults when settings.json is missing or does not read as the record; an Io error when it
// exists but cannot be read.
base::Result<LauncherSettings> load_launcher_settings();
// An empty CurseForge key keeps the stored one unless `empty_key` says the user cleared it.
base::Result<void> save_launcher_settings(const LauncherSettings& settings,
                                          EmptySecret empty_key = EmptySecret::keeps_stored);

// Load, change and save under the file's lock, so concurrent writers never undo one another.
base::Result<LauncherSettings> edit_launcher_settings(const std::function<void(LauncherSettings&)>& change);
// The same, but the file is left alone when `change` answers false.
base::Result<void> edit_launcher_settings_when(const std::function<bool(LauncherSettings&)>& change);

base::Json settings_to_json(const LauncherSettings& settings);
// Reads what a page sent; the error is the reader's description, without position.
base::Result<LauncherSettings> launcher_settings_from_value(const base::Json& value);

}  // namespace config
