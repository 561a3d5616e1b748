#pragma once
// The names an install leaves on the machine. The launcher is known to the installer by its file
// name alone.

#include <string>
#include <string_view>

#include "platform/system.hpp"

namespace installer {

inline constexpr std::string_view display_name = "Pellisar Launcher";
inline constexpr std::string_view installer_version = "1.0.9-beta.7";

// The folder inside the install folder that holds what the installer knows of the install.
inline constexpr std::string_view meta_folder = ".installer_meta";
inline constexpr std::string_view install_info_file = "install_info.json";
inline constexpr std::string_view installed_files_file = "installed_files.json";

inline std::string launcher_file() { return "pellisar-launcher" + std::string(platform::executable_suffix()); }
// The picture of the launcher's desktop and menu entries, in the Linux payload beside the program.
inline constexpr std::string_view launcher_icon_file() { return "pellisar-launcher.png"; }
inline std::string uninstaller_file() { return "pellisar-installer" + std::string(platform::executable_suffix()); }

}  // namespace installer
