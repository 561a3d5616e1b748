#include "installer/install_record.hpp"

#include <set>

#include <fmt/format.h>

#include "base/files.hpp"
#include "base/paths.hpp"
#include "installer/names.hpp"
#include "platform/digest.hpp"
#include "platform/files.hpp"

namespace installer {

namespace {

fs::path meta_file(const fs::path& folder, std::string_view name) {
  return folder / base::to_path(meta_folder) / base::to_path(name);
}

std::vector<std::string_view> components(std::string_view path) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= path.size(); ++i) {
    if (i < path.size() && path[i] != '/' && path[i] != '\\') continue;
    const std::string_view component = path.substr(start, i - start);
    if (!component.empty() && component != ".") out.push_back(component);
    start = i + 1;
  }
  return out;
}

}  // namespace

base::Result<void> write_install_info(const fs::path& folder, std::string_view install_path) {
  // Either failure is told with the system's text alone: the page shows it as the run's last step.
  const auto failure = [](const std::error_code& error) {
    return base::fail(base::Error::message(platform::describe_error(error)));
  };
  std::error_code error;
  fs::create_directories(folder / base::to_path(meta_folder), error);
  if (error) return failure(error);
  const InstallInfo info{std::string(install_path), std::string(installer_version)};
  const fs::path file = meta_file(folder, install_info_file);
  fs::path sibling = file;
  sibling += fmt::format(".part-{}-{}", platform::process_id(), platform::random_uuid().substr(0, 8));
  if (!platform::write_and_flush(sibling, base::to_pretty_text(info)))
    if (!(error = platform::last_error())) error = std::make_error_code(std::errc::io_error);
  if (!error) error = platform::move_replacing(sibling, file);
  if (error) {
    std::error_code ignored;
    fs::remove(sibling, ignored);
    return failure(error);
  }
  return {};
}

bool holds_install_of(const fs::path& folder) {
  std::error_code error;
  if (!fs::is_directory(folder, error)) return false;
  const auto info = base::load_record_file<InstallInfo>(meta_file(folder, install_info_file));
  return info && *info && same_folder((*info)->install_path, base::to_text(folder));
}

std::vector<std::string> merged_file_list(std::vector<std::string> earlier, const std::vector<std::string>& added) {
  std::set<std::string> known(earlier.begin(), earlier.end());
  for (const auto& file : added)
    if (known.insert(file).second) earlier.push_back(file);
  return earlier;
}

base::Result<void> record_installed_files(const fs::path& folder, const std::vector<std::string>& added) {
  const fs::path file = meta_file(folder, installed_files_file);
  TRY_VOID(base::create_folders(file.parent_path()));
  const auto lock = base::lock_file(file);
  auto earlier = base::load_record_file<InstalledFiles>(file).value_or(std::nullopt).value_or(InstalledFiles{});
  const InstalledFiles merged{merged_file_list(std::move(earlier.files), added)};
  return base::save_record_file<InstalledFiles>(file, base::to_pretty_text(merged));
}

std::vector<fs::path> listed_files(const fs::path& folder) {
  const auto list = base::load_record_file<InstalledFiles>(meta_file(folder, installed_files_file));
  std::vector<fs::path> out;
  if (!list || !*list) return out;
  for (const auto& name : (*list)->files)
    if (auto path = base::contained_join(folder, name)) out.push_back(std::move(*path));
  return out;
}

bool same_folder(std::string_view a, std::string_view b) {
  // A leading separator is a root and must match too: "/a" is not "a".
  const auto rooted = [](std::string_view path) { return !path.empty() && (path[0] == '/' || path[0] == '\\'); };
  return rooted(a) == rooted(b) && components(a) == components(b);
}

}  // namespace installer
