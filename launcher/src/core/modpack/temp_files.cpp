#include "core/modpack/temp_files.hpp"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <optional>

#include <fmt/format.h>

#include "base/files.hpp"
#include "base/paths.hpp"
#include "base/text.hpp"
#include "config/data_root.hpp"
#include "platform/digest.hpp"
#include "platform/files.hpp"

namespace core::modpack {

namespace fs = std::filesystem;

namespace {

// Links and ".." are resolved first, so neither can lead out of the folder.
base::Result<fs::path> resolved(const fs::path& path) {
  std::error_code error;
  auto canonical = fs::canonical(path, error);
  if (error) return base::fail(base::Error::message(base::io_error(error, path).inner()));
  return canonical;
}

constexpr std::string_view run_prefix = "run-";

// The process whose folder of tmp this is, from its name "run-<process id>".
std::optional<unsigned long> run_of(std::string_view name) {
  if (!name.starts_with(run_prefix)) return std::nullopt;
  return base::process_id_in(name.substr(run_prefix.size()));
}

// The names this program gives its temporary archives: a prefix, a random UUID and an extension.
struct OwnName {
  std::string_view prefix;
  std::string_view extension;
};
constexpr OwnName own_names[] = {
    {"temp_", ".mrpack"}, {"temp_update_", ".mrpack"}, {"qv_dl_", ".velkpack"}, {"qv_chat_", ".velkpack"}};

bool is_uuid(std::string_view text) {
  if (text.size() != 36) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const bool hyphen = i == 8 || i == 13 || i == 18 || i == 23;
    if (hyphen ? c != '-' : !((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

bool all_digits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool is_alphanumeric(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
}

// The writer of an unfinished file, from what a download or an archive writer adds to its name:
// ".part-<process id>-<random>" or ".<process id>-<counter>.part". None for any other tail.
std::optional<unsigned long> pending_writer(std::string_view tail) {
  std::string_view numbers;
  if (tail.starts_with(".part-")) {
    numbers = tail.substr(6);
  } else if (tail.size() > 6 && tail.starts_with('.') && tail.ends_with(".part")) {
    numbers = tail.substr(1, tail.size() - 6);
    if (!all_digits(numbers.substr(numbers.find('-') + 1))) return std::nullopt;
  }
  const auto dash = numbers.find('-');
  if (dash == std::string_view::npos || !is_alphanumeric(numbers.substr(dash + 1))) return std::nullopt;
  return base::process_id_in(numbers.substr(0, dash));
}

// Whether `name` is one of the temporary archives this program writes, whole, or unfinished by a
// program no longer running.
bool is_own_leftover(std::string_view name) {
  for (const auto& own : own_names) {
    if (!name.starts_with(own.prefix)) continue;
    const auto rest = name.substr(own.prefix.size());
    if (rest.size() < 36 || !is_uuid(rest.substr(0, 36)) || !rest.substr(36).starts_with(own.extension)) continue;
    const auto tail = rest.substr(36 + own.extension.size());
    if (tail.empty()) return true;
    // Older versions named no writer; what they left is no longer written.
    if (tail.starts_with(".part-") && is_alphanumeric(tail.substr(6))) return true;
    const auto writer = pending_writer(tail);
    return writer && *writer != platform::process_id() && !platform::process_running(*writer);
  }
  return false;
}

// A file itself, never a folder nor a link of whatever kind: only those can be this program's.
bool is_plain_file(const fs::path& path) {
  std::error_code error;
  return fs::is_regular_file(fs::symlink_status(path, error)) && !error && !platform::is_link(path);
}

bool is_plain_folder(const fs::path& path) {
  std::error_code error;
  return fs::is_directory(fs::symlink_status(path, error)) && !error && !platform::is_link(path);
}

// Removes the files of `folder` that carry this program's names, and nothing else.
void remove_own_files(const fs::path& folder) {
  std::error_code error;
  for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
    std::error_code ignored;
    if (is_own_leftover(base::to_text(entry->path().filename())) && is_plain_file(entry->path()))
      fs::remove(entry->path(), ignored);
  }
}

bool starts_with_components(const fs::path& folder, const fs::path& file) {
  auto inside = file.begin();
  for (const auto& component : folder) {
    if (inside == file.end() || *inside != component) return false;
    ++inside;
  }
  return true;
}

}  // namespace

fs::path temporary_folder() { return config::data_root_dir() / "tmp"; }

// Each running launcher keeps its files in a folder of its own, so that a second one started on the
// same data root sweeps away only what no running launcher still uses.
fs::path own_temporary_folder() {
  return temporary_folder() / base::to_path(fmt::format("{}{}", run_prefix, platform::process_id()));
}

base::Result<fs::path> new_temporary_path(std::string_view prefix, std::string_view extension) {
  const auto folder = own_temporary_folder();
  TRY_VOID(base::create_folders(folder));
  return folder / base::to_path(std::string(prefix) + platform::random_uuid() + std::string(extension));
}

// The data root may be any folder the user chose, their home or a drive, so a file goes only when
// its name is one this program gives, and a folder only when it is a run's folder left empty.
void sweep_temporary_files() {
  const auto tmp = temporary_folder();
  std::error_code error;
  for (fs::directory_iterator entry(tmp, error), end; !error && entry != end; entry.increment(error)) {
    const auto run = run_of(base::to_text(entry->path().filename()));
    if (!run || !is_plain_folder(entry->path())) continue;
    if (*run != platform::process_id() && platform::process_running(*run)) continue;
    remove_own_files(entry->path());
    // Removes the folder only when nothing else is left in it.
    std::error_code ignored;
    fs::remove(entry->path(), ignored);
  }
  // Older versions kept their archives in tmp itself and in the data root.
  remove_own_files(tmp);
  remove_own_files(config::data_root_dir());
}

base::Result<std::string> read_data_tmp_file_base64(std::string_view path) {
  const auto folder = TRY(resolved(config::data_root_dir() / "tmp"));
  const auto file = TRY(resolved(base::to_path(base::trim(path))));
  if (!starts_with_components(folder, file)) return base::fail(base::Error::message("Файл вне папки tmp лаунчера"));
  auto bytes = base::read_file(file);
  if (!bytes) return base::fail(base::Error::message(bytes.error().inner()));
  return base::base64_encode(*bytes);
}

}  // namespace core::modpack
