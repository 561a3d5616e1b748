#include "config/data_root.hpp"

#include <algorithm>

#include "base/files.hpp"
#include "base/json.hpp"
#include "base/paths.hpp"
#include "base/text.hpp"
#include "platform/folders.hpp"
#include "platform/system.hpp"

namespace config {

namespace {

constexpr std::string_view product_folder = "Pellisar";
constexpr std::string_view legacy_folder = ".pellisar_data";

// When even the home folder is unknown, the working folder is the last place left; every caller
// needs some path.
fs::path home_or_working_folder() { return platform::home_folder().value_or(fs::current_path()); }

fs::path override_file() { return roaming_config_dir() / "data_root.json"; }

// The file is read by hand because its rules are its own: `path` may be missing (empty) and keys
// other than `path` are ignored, but a repeated or non-text `path` makes the file invalid.
std::optional<std::string> parse_override(std::string_view text) {
  auto parsed = base::parse_json(text);
  if (!parsed || !parsed->value.is_object()) return std::nullopt;
  if (parsed->duplicates.contains({"", "path"})) return std::nullopt;
  const auto found = parsed->value.find("path");
  if (found == parsed->value.end()) return std::string();
  if (!found->is_string()) return std::nullopt;
  return found->get<std::string>();
}

// Component by component; the empty last component of a root written with a trailing separator
// ("/games/") is no part of the comparison.
bool starts_with_components(const fs::path& path, const fs::path& prefix) {
  const auto named = [](const fs::path& p) {
    std::vector<fs::path> parts;
    for (const auto& part : p)
      if (!part.empty()) parts.push_back(part);
    return parts;
  };
  const auto path_parts = named(path);
  const auto prefix_parts = named(prefix);
  return prefix_parts.size() <= path_parts.size() &&
         std::equal(prefix_parts.begin(), prefix_parts.end(), path_parts.begin());
}

}  // namespace

fs::path default_data_root() {
  return platform::local_data_folder().value_or(home_or_working_folder()) / product_folder;
}

fs::path roaming_config_dir() {
  return platform::roaming_data_folder().value_or(home_or_working_folder()) / product_folder;
}

std::optional<fs::path> read_data_root_override() {
  const auto text = base::read_text_if_exists(override_file());
  if (!text || !*text) return std::nullopt;
  const auto path = parse_override(**text);
  if (!path) return std::nullopt;
  const auto trimmed = base::trim(*path);
  if (trimmed.empty()) return std::nullopt;
  return base::to_path(trimmed);
}

fs::path data_root_dir() { return read_data_root_override().value_or(default_data_root()); }

base::Result<void> write_data_root_override(const std::optional<fs::path>& path) {
  TRY_VOID(base::create_folders(roaming_config_dir()));
  std::error_code ignored;
  if (!path) {
    fs::remove(override_file(), ignored);
    return {};
  }
  base::OrderedJson record = {{"path", base::to_text(*path)}};
  return base::replace_file(override_file(), base::to_pretty(record));
}

void migrate_legacy_data_dir() {
  if (read_data_root_override()) return;
  const auto home = platform::home_folder();
  if (!home) return;
  const fs::path legacy = *home / legacy_folder;
  const fs::path target = default_data_root();
  std::error_code ignored;
  if (!fs::exists(legacy, ignored) || fs::exists(target, ignored)) return;
  fs::create_directories(target.parent_path(), ignored);
  fs::rename(legacy, target, ignored);
}

namespace {

// A name of dots and blanks alone ("...") is an ordinary folder on Linux. Windows drops the dots and
// blanks that end a name, so there it would be the folder above, and the plain-name check refuses it.
bool is_ordinary_dot_name(std::string_view segment) {
  return platform::system_name() == "linux" && segment != ".." &&
         segment.find_first_not_of(". ") == std::string_view::npos;
}

}  // namespace

bool is_absolute_path_text(std::string_view text) {
  const auto is_separator = [](char c) { return c == '\\' || c == '/'; };
  const bool drive =
      text.size() >= 3 && std::isalpha(static_cast<unsigned char>(text[0])) && text[1] == ':' && is_separator(text[2]);
  if (drive) return true;
  if (text.starts_with("\\\\?\\") || text.starts_with("\\\\.\\")) return true;
  if (text.starts_with("\\\\")) {
    // \\server\share: a server name, a backslash and a share name.
    const auto rest = text.substr(2);
    const auto slash = rest.find('\\');
    return slash != std::string_view::npos && slash > 0 && slash + 1 < rest.size();
  }
  // On Linux a path from the root is absolute as well.
  return platform::system_name() == "linux" && text.starts_with('/');
}

base::Result<std::vector<FolderEntry>> list_data_subdir_entries(std::string_view relative) {
  const fs::path root = data_root_dir();
  const std::string cleaned = base::replace_all(base::trim(relative), "\\", "/");
  fs::path target = root;
  for (const auto segment : base::split(cleaned, '/')) {
    if (segment.empty() || segment == ".") continue;
    if (segment == "..") return base::fail(base::Error::message("Некорректный путь"));
    if (!base::is_plain_name(segment) && !is_ordinary_dot_name(segment)) {
      // A drive ("C:", "C:..") or a stream names a place of its own, whatever the root is.
      if (segment.find(':') != std::string_view::npos)
        return base::fail(base::Error::message("Путь вне каталога данных лаунчера"));
      return base::fail(base::Error::message("Некорректный путь"));
    }
    target /= base::to_path(segment);
  }
  // Each segment is one plain component, so this holds; it stays as the last word on leaving the root.
  if (!starts_with_components(target, root))
    return base::fail(base::Error::message("Путь вне каталога данных лаунчера"));
  std::error_code error;
  if (!fs::is_directory(target, error)) return std::vector<FolderEntry>{};
  fs::directory_iterator listing(target, error);
  if (error) return base::fail(base::Error::message(error.message()));
  std::vector<FolderEntry> entries;
  for (; listing != fs::directory_iterator(); listing.increment(error)) {
    if (error) return base::fail(base::Error::message(error.message()));
    const auto& entry = *listing;
    std::string name = base::to_text(entry.path().filename());
    if (name.starts_with('.')) continue;
    // A link, even one to a folder, counts as a file: the listing's own type is used, not its target's.
    // The standard library takes a Windows junction for a folder, so the platform's test decides.
    const bool is_dir = entry.is_directory(error) && !platform::is_link(entry.path());
    const std::uint64_t size = is_dir ? 0 : (entry.is_regular_file(error) ? entry.file_size(error) : 0);
    entries.push_back({std::move(name), is_dir, size});
  }
  if (error) return base::fail(base::Error::message(error.message()));
  std::stable_sort(entries.begin(), entries.end(), [](const FolderEntry& a, const FolderEntry& b) {
    if (a.is_dir != b.is_dir) return a.is_dir;
    return base::to_lower(a.name) < base::to_lower(b.name);
  });
  return entries;
}

}  // namespace config
