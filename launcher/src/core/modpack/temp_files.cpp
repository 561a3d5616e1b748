#include "core/modpack/temp_files.hpp"

#include <filesystem>

#include "base/files.hpp"
#include "base/paths.hpp"
#include "base/text.hpp"
#include "config/data_root.hpp"
#include "platform/digest.hpp"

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

base::Result<fs::path> new_temporary_path(std::string_view prefix, std::string_view extension) {
  const auto folder = temporary_folder();
  TRY_VOID(base::create_folders(folder));
  return folder / base::to_path(std::string(prefix) + platform::random_uuid() + std::string(extension));
}

void sweep_temporary_files() {
  (void)base::remove_tree(temporary_folder());
  std::error_code error;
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
