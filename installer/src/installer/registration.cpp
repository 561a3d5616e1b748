#include "installer/registration.hpp"

#include <cstdio>

#include <fmt/format.h>

#include "base/paths.hpp"
#include "installer/names.hpp"
#include "platform/uninstall_entries.hpp"

namespace installer {

namespace {

base::Error registry_error(std::string_view value, const base::Error& error) {
  const std::string step = value.empty() ? "Реестр" : fmt::format("Реестр {}", value);
  return base::Error::message(fmt::format("{}: {}", step, error.inner()));
}

}  // namespace

base::Result<void> register_uninstall(std::string_view install_path) {
  const std::filesystem::path folder = base::to_path(install_path);
  auto entry = platform::UninstallEntry::open(uninstall_key);
  if (!entry) return base::fail(registry_error("", entry.error()));
  const std::string uninstaller = base::to_text(folder / base::to_path(uninstaller_file()));
  const std::pair<std::string_view, std::string> texts[] = {
      {"DisplayName", std::string(display_name)},
      {"UninstallString", fmt::format("\"{}\" --uninstall", uninstaller)},
      {"InstallLocation", std::string(install_path)},
      {"DisplayIcon", base::to_text(folder / base::to_path(launcher_file()))},
      {"Publisher", "Vindral"},
      {"DisplayVersion", "0.1.0"},
  };
  for (const auto& [name, value] : texts) {
    const auto set = entry->set_text(name, value);
    if (!set) return base::fail(registry_error(name, set.error()));
  }
  for (const std::string_view name : {"NoModify", "NoRepair"}) {
    const auto set = entry->set_number(name, 1);
    if (!set) return base::fail(registry_error(name, set.error()));
  }
  return {};
}

std::optional<std::filesystem::path> read_install_location() {
  auto text = platform::read_uninstall_text(uninstall_key, "InstallLocation");
  if (!text) return std::nullopt;
  return base::to_path(*text);
}

void unregister_uninstall() {
  if (const auto removed = platform::remove_uninstall_entry(uninstall_key); !removed)
    std::fprintf(stderr, "[installer] uninstall entry: %s\n", removed.error().display().c_str());
}

}  // namespace installer
