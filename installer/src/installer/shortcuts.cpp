#include "installer/shortcuts.hpp"

#include <fmt/format.h>

#include "base/files.hpp"
#include "base/paths.hpp"
#include "installer/names.hpp"
#include "platform/folders.hpp"
#include "platform/shortcuts.hpp"

namespace installer {

namespace fs = std::filesystem;

namespace {

fs::path shortcut_name() { return base::to_path(std::string(display_name) + std::string(platform::shortcut_suffix())); }

// A user without a desktop folder (a server, a fresh account) simply gets no desktop shortcut.
std::optional<fs::path> desktop() {
  auto folder = platform::desktop_folder();
  std::error_code error;
  if (!folder || !fs::is_directory(*folder, error)) return std::nullopt;
  return folder;
}

std::optional<fs::path> menu_folder() {
  auto folder = platform::program_menu_folder();
  if (!folder) return std::nullopt;
  return *folder / base::to_path(display_name);
}

base::Result<void> write(const fs::path& file, const platform::Shortcut& shortcut, std::string_view step) {
  const auto written = platform::write_shortcut(file, shortcut);
  if (!written) return base::fail(base::Error::message(fmt::format("{}: {}", step, written.error().inner())));
  return {};
}

}  // namespace

base::Result<void> create_shortcuts(const fs::path& install_folder) {
  platform::Shortcut shortcut{install_folder / base::to_path(launcher_file()), std::string(display_name)};
  std::error_code error;
  // The Linux payload brings the launcher's icon beside it; Windows programs carry their own.
  if (const auto icon = install_folder / base::to_path(launcher_icon_file()); fs::is_regular_file(icon, error))
    shortcut.icon = icon;
  if (!fs::is_regular_file(shortcut.target, error))
    return base::fail(base::Error::message(fmt::format(
        "Ярлык: {}",
        base::io_error(std::make_error_code(std::errc::no_such_file_or_directory), shortcut.target).inner())));
  if (const auto folder = desktop()) TRY_VOID(write(*folder / shortcut_name(), shortcut, "Ярлык на рабочий стол"));
  if (const auto folder = menu_folder()) {
    fs::create_directories(*folder, error);
    TRY_VOID(write(*folder / shortcut_name(), shortcut, "Ярлык в меню Пуск"));
  }
  return {};
}

void remove_shortcuts() {
  std::error_code ignored;
  if (const auto folder = platform::desktop_folder()) fs::remove(*folder / shortcut_name(), ignored);
  if (const auto folder = menu_folder()) {
    fs::remove(*folder / shortcut_name(), ignored);
    fs::remove(*folder, ignored);  // only when empty
  }
}

}  // namespace installer
