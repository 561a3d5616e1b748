#include "core/modpack/exchange.hpp"

#include <algorithm>
#include <cstdio>
#include <string>
#include <system_error>

#include <fmt/format.h>

#include "base/files.hpp"
#include "base/paths.hpp"
#include "base/text.hpp"
#include "platform/digest.hpp"
#include "platform/files.hpp"

namespace core::modpack {

namespace {

fs::file_type type_of(const fs::path& path) {
  std::error_code error;
  return fs::symlink_status(path, error).type();
}

// A link to a folder is a file here: it is moved or dropped itself, never walked into.
bool is_folder(const fs::path& path) { return type_of(path) == fs::file_type::directory && !platform::is_link(path); }

bool among(const std::vector<fs::path>& paths, const fs::path& path) {
  return std::ranges::find(paths, path.lexically_normal()) != paths.end();
}

// Whether a folder holds nothing but folders and files that are dropped, to its bottom.
bool empties(const fs::path& folder, const std::vector<fs::path>& dropped) {
  std::error_code error;
  for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
    const auto& path = entry->path();
    if (is_folder(path) ? !empties(path, dropped) : !among(dropped, path)) return false;
  }
  return !error;
}

std::vector<fs::path> normal(const std::vector<fs::path>& paths) {
  std::vector<fs::path> normalised;
  for (const auto& path : paths) normalised.push_back(path.lexically_normal());
  return normalised;
}

constexpr std::string_view staging_prefix = "pack-update-";

}  // namespace

std::optional<unsigned long> update_staging_writer(std::string_view folder_name) {
  if (!folder_name.starts_with(staging_prefix)) return std::nullopt;
  const auto rest = folder_name.substr(staging_prefix.size());
  const auto dash = rest.find('-');
  // The UUID after the process id is 36 characters long.
  if (dash == std::string_view::npos || rest.size() - dash - 1 != 36) return std::nullopt;
  return base::process_id_in(rest.substr(0, dash));
}

// The writer's process id in the name lets a later start tell a staging folder of an ended run.
Staging::Staging(const fs::path& instance)
    : instance_(instance),
      name_(fmt::format("{}{}-{}", staging_prefix, platform::process_id(), platform::random_uuid())) {
  own_ = instance / ".data" / name_;
}

Staging::~Staging() {
  (void)base::remove_tree(own_);
  for (const auto& folder : made_) (void)base::remove_tree(folder);
}

fs::path Staging::file(std::size_t index) const { return own_ / std::to_string(index); }

// The folder below .data goes in any case, as the downloads make it too.
base::Result<fs::path> Staging::made(const fs::path& folder) {
  TRY_VOID(base::create_folders(folder));
  if (folder != own_ && std::ranges::find(made_, folder) == made_.end()) made_.push_back(folder);
  return folder;
}

// Below .data first. Where that is another file system, the highest folder on the target's way that is
// not: the top of a content folder that is a link to another disk, which no pack file replaces.
base::Result<fs::path> Staging::take(const fs::path& target) {
  std::vector<fs::path> places{own_};
  auto folder = instance_;
  for (const auto& part : target.parent_path().lexically_relative(instance_))
    if (part != ".") places.push_back((folder /= part) / ("." + name_));
  std::error_code error;
  for (const auto& place : places) {
    const auto aside = TRY(made(place)) / ("old-" + std::to_string(taken_));
    error = platform::move_replacing(target, aside);
    if (!error) {
      ++taken_;
      return aside;
    }
    if (!platform::crosses_file_systems(error)) break;
  }
  return base::fail(base::io_error(error, target));
}

bool free_once_dropped(const fs::path& target, const std::vector<fs::path>& dropped) {
  if (is_folder(target)) return empties(target, normal(dropped));
  return std::ranges::any_of(dropped, [&](const fs::path& gone) {
    std::error_code error;
    return fs::equivalent(gone, target, error);
  });
}

base::Result<void> check_places(const fs::path& instance, const std::vector<fs::path>& targets,
                                const std::vector<fs::path>& dropped) {
  const auto gone = normal(dropped);
  for (const auto& target : targets) {
    // A folder of the old version's files goes with them, and the new file takes its place.
    if (is_folder(target) && !empties(target, gone)) return base::fail(base::io_error("Is a directory", target));
    for (auto parent = target.parent_path(); parent != instance && base::is_within(instance, parent);
         parent = parent.parent_path()) {
      // A file of the old version where the new one has a folder goes first, and the folder is made.
      if (among(gone, parent)) break;
      std::error_code error;
      const auto status = fs::status(parent, error);
      if (status.type() != fs::file_type::not_found && !fs::is_directory(status))
        return base::fail(base::io_error("Not a directory", parent));
    }
  }
  return {};
}

Exchange::~Exchange() {
  if (!kept_) undo();
}

base::Result<void> Exchange::put(const fs::path& from, const fs::path& to) {
  if (is_folder(to)) TRY_VOID(remove_empty_folders(to));
  TRY_VOID(set_aside(to));
  TRY_VOID(create_parents(to.parent_path()));
  TRY_VOID(base::move_file(from, to));
  steps_.push_back(Placed{.file = to});
  return {};
}

base::Result<void> Exchange::set_aside(const fs::path& target) {
  if (type_of(target) == fs::file_type::not_found) return {};
  auto aside = TRY(staging_.take(target));
  steps_.push_back(Aside{.target = target, .aside = std::move(aside)});
  return {};
}

// Deepest first, each one a step, so that an undone update makes them again before their files return.
base::Result<void> Exchange::remove_empty_folders(const fs::path& folder) {
  std::vector<fs::path> children;
  std::error_code error;
  for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error))
    children.push_back(entry->path());
  if (error) return base::fail(base::io_error(error, folder));
  for (const auto& child : children) {
    if (!is_folder(child)) return base::fail(base::io_error("Directory not empty", folder));
    TRY_VOID(remove_empty_folders(child));
  }
  if (fs::remove(folder, error); error) return base::fail(base::io_error(error, folder));
  steps_.push_back(Removed{.folder = folder});
  return {};
}

// One folder at a time, so that an undone update removes every folder it made and no other.
base::Result<void> Exchange::create_parents(const fs::path& folder) {
  std::vector<fs::path> missing;
  for (auto parent = folder; type_of(parent) == fs::file_type::not_found && parent.has_relative_path();
       parent = parent.parent_path())
    missing.push_back(parent);
  for (auto parent = missing.rbegin(); parent != missing.rend(); ++parent) {
    std::error_code error;
    if (fs::create_directory(*parent, error); error) return base::fail(base::io_error(error, *parent));
    steps_.push_back(Created{.folder = *parent});
  }
  return {};
}

void Exchange::undo() {
  for (auto step = steps_.rbegin(); step != steps_.rend(); ++step) {
    std::error_code ignored;
    if (const auto* aside = std::get_if<Aside>(&*step)) {
      if (const auto error = platform::move_replacing(aside->aside, aside->target))
        std::fprintf(stderr, "Обновление пака: не удалось вернуть %s: %s\n", base::to_text(aside->target).c_str(),
                     platform::describe_error(error).c_str());
    } else if (const auto* placed = std::get_if<Placed>(&*step)) {
      fs::remove(placed->file, ignored);  // the update's own new file
    } else if (const auto* created = std::get_if<Created>(&*step)) {
      fs::remove(created->folder, ignored);  // one that is not empty stays
    } else {
      fs::create_directory(std::get<Removed>(*step).folder, ignored);
    }
  }
}

}  // namespace core::modpack
