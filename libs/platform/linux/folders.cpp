/*
 * Finds the user's folders from the XDG variables, or else from fixed places below the home
 * folder. The functions only work out paths: they neither create a folder nor check that it
 * exists, and they return nullopt when no absolute base is known.
 */
#include "platform/folders.hpp"

#include <pwd.h>
#include <unistd.h>
#include <cstdlib>

namespace platform {

namespace {

std::optional<std::filesystem::path> from_environment(const char* name) {
  const char* value = std::getenv(name);
  // An unset or relative XDG variable is to be ignored.
  if (value == nullptr || value[0] != '/') return std::nullopt;
  return std::filesystem::path(value);
}

std::optional<std::filesystem::path> below_home(const char* relative) {
  auto home = home_folder();
  if (!home) return std::nullopt;
  // With the home folder /home/user, ".config" gives /home/user/.config.
  return *home / relative;
}

}  // namespace

std::optional<std::filesystem::path> home_folder() {
  if (auto home = from_environment("HOME")) return home;
  // Without a usable HOME the password database decides, and its entry must be absolute too.
  if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir && entry->pw_dir[0] == '/')
    return std::filesystem::path(entry->pw_dir);
  return std::nullopt;
}

std::optional<std::filesystem::path> local_data_folder() {
  if (auto folder = from_environment("XDG_DATA_HOME")) return folder;
  return below_home(".local/share");
}

std::optional<std::filesystem::path> roaming_data_folder() {
  if (auto folder = from_environment("XDG_CONFIG_HOME")) return folder;
  return below_home(".config");
}

std::optional<std::filesystem::path> state_folder() {
  if (auto folder = from_environment("XDG_STATE_HOME")) return folder;
  return below_home(".local/state");
}

std::optional<std::filesystem::path> desktop_folder() { return below_home("Desktop"); }

std::vector<std::optional<std::filesystem::path>> program_folder_bases() {
  // An entry is nullopt when its folder is unknown, so callers must check each one.
  return {local_data_folder(), roaming_data_folder(), home_folder()};
}

std::filesystem::path executable_path(std::error_code& error) {
  // The kernel keeps this link to the running program's file, so the answer does not depend on
  // argv or the working folder.
  return std::filesystem::read_symlink("/proc/self/exe", error);
}

std::filesystem::path executable_path() {
  std::error_code ignored;
  // On failure the result is an empty path.
  return executable_path(ignored);
}

}  // namespace platform
