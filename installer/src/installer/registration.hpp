#pragma once
// The entry in the user's list of installed programs, from which the system starts the uninstaller.

#include <filesystem>
#include <optional>
#include <string_view>

#include "base/result.hpp"

namespace installer {

inline constexpr std::string_view uninstall_key = "PellisarLauncher";

base::Result<void> register_uninstall(std::string_view install_path);

// The install folder the entry names; nullopt without an entry.
std::optional<std::filesystem::path> read_install_location();

void unregister_uninstall();

}  // namespace installer
