#pragma once
// The user's known folders. Each may be unknown to the system; callers choose a stand-in.

#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

namespace platform {

std::optional<std::filesystem::path> local_data_folder();    // Windows: LocalAppData; Linux: $XDG_DATA_HOME
std::optional<std::filesystem::path> roaming_data_folder();  // Windows: RoamingAppData; Linux: $XDG_CONFIG_HOME
std::optional<std::filesystem::path> home_folder();          // Windows: the user profile; Linux: $HOME
// Private per-user state that is not worth roaming (the Linux secrets key lives here).
std::optional<std::filesystem::path> state_folder();  // Windows: LocalAppData; Linux: $XDG_STATE_HOME
std::optional<std::filesystem::path> desktop_folder();

// What a program installed for one user goes below, in the order to propose it: on Windows the
// variables LOCALAPPDATA and APPDATA as the environment holds them, then C:\Program Files; on Linux
// the local and the roaming data folders, then the home folder.
std::vector<std::optional<std::filesystem::path>> program_folder_bases();

// The running program's file; empty, with the system's error in `error`, when the system cannot tell.
std::filesystem::path executable_path(std::error_code& error);
std::filesystem::path executable_path();

}  // namespace platform
