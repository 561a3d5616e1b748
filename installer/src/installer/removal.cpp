#include "installer/removal.hpp"

#include <algorithm>
#include <cstdio>
#include <set>

#include "base/paths.hpp"
#include "installer/install_record.hpp"
#include "installer/names.hpp"
#include "installer/payload.hpp"
#include "platform/files.hpp"

namespace installer {

namespace {

bool is_root(const fs::path& folder) { return !folder.has_relative_path() || folder.parent_path() == folder; }

// A folder of the install that the user replaced by a link leads outside it: nothing is removed
// through it, and the link itself, which is the user's, stays too.
bool reached_through_link(const fs::path& install_folder, const fs::path& path) {
  for (fs::path folder = path.parent_path(); folder != install_folder && base::is_within(install_folder, folder);
       folder = folder.parent_path())
    if (platform::is_link(folder)) return true;
  return false;
}

// Folders between each removed file and the install folder, deepest first.
std::vector<fs::path> folders_to_prune(const fs::path& install_folder, const std::vector<fs::path>& files) {
  std::set<fs::path> folders{install_folder, install_folder / base::to_path(meta_folder)};
  for (const auto& file : files)
    for (fs::path folder = file.parent_path(); folder != install_folder && base::is_within(install_folder, folder);
         folder = folder.parent_path())
      folders.insert(folder);
  std::vector<fs::path> ordered(folders.begin(), folders.end());
  const auto depth = [](const fs::path& path) { return std::distance(path.begin(), path.end()); };
  std::stable_sort(ordered.begin(), ordered.end(),
                   [&](const fs::path& a, const fs::path& b) { return depth(a) > depth(b); });
  return ordered;
}

}  // namespace

std::optional<fs::path> confirmed_install_folder(const std::optional<fs::path>& registered,
                                                 const fs::path& running_executable) {
  const fs::path candidate = registered ? *registered : running_executable.parent_path();
  if (candidate.empty() || is_root(candidate) || platform::is_link(candidate) || !holds_install_of(candidate))
    return std::nullopt;
  return candidate;
}

Removal remove_installed_files(const fs::path& install_folder, const fs::path& running_executable) {
  Removal removal;
  const auto files = listed_files(install_folder);
  const fs::path launcher = install_folder / base::to_path(launcher_file());
  const fs::path uninstaller = install_folder / base::to_path(uninstaller_file());
  const auto remove = [&](const fs::path& file) {
    // What the link leads to is no longer the install's, so passing it by is no failure.
    if (reached_through_link(install_folder, file)) {
      std::fprintf(stderr, "[installer] not removed through a link: %s\n", base::to_text(file).c_str());
      return;
    }
    std::error_code error;
    if (fs::remove(file, error) || !error || error == std::errc::no_such_file_or_directory) return;
    if (same_file(file, running_executable)) return;
    RemovalFailure failure{file, platform::describe_error(error)};
    if (file == launcher) removal.launcher = failure;
    removal.failures.push_back(std::move(failure));
  };
  // The uninstaller goes last: while anything else stays, the entry that starts it stays too.
  bool lists_uninstaller = false;
  for (const auto& file : files) {
    if (file == uninstaller) {
      lists_uninstaller = true;
      continue;
    }
    remove(file);
  }
  if (removal.launcher) return removal;
  std::error_code ignored;
  for (const auto name : {install_info_file, installed_files_file})
    if (const auto file = install_folder / base::to_path(meta_folder) / base::to_path(name);
        !reached_through_link(install_folder, file))
      fs::remove(file, ignored);
  if (lists_uninstaller && removal.failures.empty()) remove(uninstaller);
  // A folder that still holds anything is refused by the system and stays.
  for (const auto& folder : folders_to_prune(install_folder, files))
    if (!platform::is_link(folder) && !reached_through_link(install_folder, folder)) fs::remove(folder, ignored);
  return removal;
}

}  // namespace installer
