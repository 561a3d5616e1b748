#include "core/modpack/temp_files.hpp"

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

void sweep_temporary_files() {
  std::error_code error;
  for (fs::directory_iterator entry(temporary_folder(), error), end; !error && entry != end; entry.increment(error)) {
    const auto run = run_of(base::to_text(entry->path().filename()));
    if (run && *run != platform::process_id() && platform::process_running(*run)) continue;
    (void)base::remove_tree(entry->path());
  }
  for (fs::directory_iterator entry(config::data_root_dir(), error), end; !error && entry != end;
       entry.increment(error)) {
    const auto name = base::to_text(entry->path().filename());
    std::error_code status_error;
    if (name.starts_with("temp_") && name.find(".mrpack") != std::string::npos && entry->is_regular_file(status_error))
      (void)base::remove_tree(entry->path());
  }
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
