#include <array>

#include "base/files.hpp"
#include "base/text.hpp"
#include "commands/commands.hpp"
#include "config/data_root.hpp"
#include "platform/files.hpp"
#include "platform/input_file.hpp"
#include "platform/system.hpp"

namespace commands {

namespace {

namespace fs = std::filesystem;

constexpr std::array<std::string_view, 5> picture_extensions = {"png", "jpg", "jpeg", "webp", "gif"};

fs::path backgrounds_folder() { return config::data_root_dir() / "backgrounds"; }

bool is_picture_name(std::string_view name) {
  const auto dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return false;
  const std::string extension = base::to_lower(name.substr(dot + 1));
  for (const auto picture : picture_extensions)
    if (extension == picture) return true;
  return false;
}

std::vector<std::string> get_backgrounds() {
  const fs::path folder = backgrounds_folder();
  std::error_code error;
  fs::create_directories(folder, error);
  std::vector<std::string> pictures;
  fs::directory_iterator listing(folder, error);
  if (error) return pictures;
  for (; listing != fs::directory_iterator(); listing.increment(error)) {
    if (error) break;
    const std::string name = base::to_text(listing->path().filename());
    // A name that is no text cannot be told to the pages, nor asked for by them.
    if (base::to_path(name) != listing->path().filename()) continue;
    if (is_picture_name(name)) pictures.push_back(base::to_text(folder / listing->path().filename()));
  }
  return pictures;
}

base::Result<std::string> copy_background(std::string source_path) {
  const fs::path folder = backgrounds_folder();
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) return base::fail(base::Error::message(platform::describe_error(error)));
  const fs::path source = base::to_path(source_path);
  const fs::path name = source.filename();
  if (name.empty() || name == "." || name == "..") return base::fail(base::Error::message("invalid filename"));
  const fs::path target = folder / name;
  // Opened here, so that a source that is missing, a folder or unreadable answers in the system's words.
  auto opened = platform::InputFile::open(source);
  if (!opened) return base::fail(base::Error::message("Copy failed: " + platform::describe_error(opened.error())));
  // Copied beside the picture and renamed over it: a half-copied picture never shows, and two copies of
  // one picture at once never write into each other's.
  if (auto copied = base::copy_whole(*opened, target); !copied)
    return base::fail(base::Error::message("Copy failed: " + copied.error().inner()));
  return base::to_text(target);
}

bool same_folder(const fs::path& a, const fs::path& b) {
  // Windows compares names without regard to case; so does this check there.
  if (platform::system_name() == "windows") return base::to_lower(base::to_text(a)) == base::to_lower(base::to_text(b));
  return a == b;
}

base::Result<void> delete_background(std::string path) {
  std::error_code error;
  const fs::path target = fs::absolute(base::to_path(path), error).lexically_normal();
  const fs::path folder = fs::absolute(backgrounds_folder(), error).lexically_normal();
  if (target.filename().empty() || !same_folder(target.parent_path(), folder))
    return base::fail(base::Error::message("Можно удалить только фон из папки фонов лаунчера"));
  if (!base::path_exists(target)) return {};
  if (fs::is_directory(fs::symlink_status(target, error))) return base::fail(base::Error::message("Is a directory"));
  fs::remove(target, error);
  if (error) return base::fail(base::Error::message(platform::describe_error(error)));
  return {};
}

std::optional<std::string> pick(webhost::App& app, base::DialogRequest request) {
  const auto chosen = app.ask(request);
  if (!chosen) return std::nullopt;
  return base::to_text(*chosen);
}

std::optional<std::string> pick_image_file(webhost::App& app) {
  std::vector<std::string> extensions(picture_extensions.begin(), picture_extensions.end());
  return pick(app, {.kind = base::DialogKind::open_file,
                    .title = "Выберите изображение для фона",
                    .filters = {{"Images", extensions}}});
}

std::optional<std::string> pick_data_root_folder(webhost::App& app) {
  return pick(app, {.kind = base::DialogKind::open_folder, .title = "Каталог данных лаунчера"});
}

}  // namespace

void add_background_commands(webhost::CommandTable& table) {
  table.async("get_backgrounds", get_backgrounds);
  table.async("copy_background", copy_background, "sourcePath");
  table.async("delete_background", delete_background, "path");
  table.async("pick_image_file", pick_image_file);
  table.async("pick_data_root_folder", pick_data_root_folder);
}

}  // namespace commands
