/*
 * Gives the pages their commands on the data folder: where it is, where it would be by default,
 * and how to override it. The functions keep no state; they turn the paths of config into text for
 * the page, and the page's text into a path for config. Setting and clearing the override end in
 * the same config call.
 */
#include "config/data_root.hpp"
#include "base/paths.hpp"
#include "base/text.hpp"
#include "commands/commands.hpp"

namespace commands {

namespace {

std::string get_data_dir() { return base::to_text(config::data_root_dir()); }
std::string get_default_data_dir_path() { return base::to_text(config::default_data_root()); }

// No override reaches the page as an empty optional, so it can't be taken for a path.
std::optional<std::string> get_data_root_override_path_json() {
  const auto path = config::read_data_root_override();
  if (!path) return std::nullopt;
  return base::to_text(*path);
}

base::Result<void> apply_data_root_override(std::string path) {
  // Trimmed before the check, so " /srv/data " is both judged and stored as "/srv/data".
  const auto trimmed = base::trim(path);
  if (!config::is_absolute_path_text(trimmed)) return base::fail(base::Error::message("Нужен абсолютный путь"));
  return config::write_data_root_override(base::to_path(trimmed));
}

// Writing nullopt is what clears: read_data_root_override then has no path to give.
base::Result<void> clear_data_root_override() { return config::write_data_root_override(std::nullopt); }

base::Result<std::vector<config::FolderEntry>> list_data_subdir_entries(std::string relative) {
  return config::list_data_subdir_entries(relative);
}

}  // namespace

void add_data_root_commands(webhost::CommandTable& table) {
  table.sync("get_data_dir", get_data_dir);
  table.sync("get_default_data_dir_path", get_default_data_dir_path);
  table.sync("get_data_root_override_path_json", get_data_root_override_path_json);
  table.sync("apply_data_root_override", apply_data_root_override, "path");
  table.sync("clear_data_root_override", clear_data_root_override);
  table.sync("list_data_subdir_entries", list_data_subdir_entries, "relPath");
}

}  // namespace commands
