/*
 * Walks breadth-first from the requested version through its required dependencies and returns the
 * files to install, in the order they were taken. Each version is fetched through VersionSource,
 * reduced to one checked file by planned_file, and its dependencies are queued by version id. A
 * failure anywhere ends the walk with an error and no partial plan. Nothing is written to disk
 * here.
 */
#include "core/mods/dependencies.hpp"

#include <algorithm>
#include <deque>

#include <fmt/format.h>

#include "base/paths.hpp"

namespace core::mods {

namespace {

base::Error unavailable(std::string_view what) {
  return base::Error::custom(fmt::format("Не удалось установить {}", what));
}

// The version id a required dependency names, directly or as its project's newest version.
base::Result<std::string> dependency_version(const base::Json& dependency, const VersionSource& source) {
  // A version id wins even when a project id is given too; the platform is asked for the newest
  // version only without one.
  if (auto id = base::text_at(dependency, "version_id"); !id.empty()) return id;
  const auto project = base::text_at(dependency, "project_id");
  const auto newest = source.newest_version(project);
  if (!newest) return base::fail(newest.error());
  auto id = base::text_at(*newest, "id");
  if (id.empty()) return base::fail(unavailable(fmt::format("зависимость {}: нет подходящей версии", project)));
  return id;
}

}  // namespace

base::Result<PlannedFile> planned_file(std::string_view version_id, const base::Json& version) {
  // A value that is not an object gets end() here, and the condition below tests for that first,
  // so the iterator is not dereferenced in that case.
  const auto files = version.is_object() ? version.find("files") : version.end();
  if (!version.is_object() || files == version.end() || !files->is_array() || files->empty())
    return base::fail(unavailable(fmt::format("версию {}: у неё нет файлов", version_id)));
  const auto primary =
      std::ranges::find_if(*files, [](const auto& file) { return base::flag_at(file, "primary", false); });
  // front() is valid because an empty array was refused above.
  const auto& file = primary != files->end() ? *primary : files->front();
  // `position` and `found` stay 0 here; plan_install fills them in.
  PlannedFile planned{.version_id = std::string(version_id),
                      .project_id = base::text_at(version, "project_id"),
                      .version_number = base::text_at(version, "version_number"),
                      .url = base::text_at(file, "url"),
                      .filename = base::text_at(file, "filename")};
  if (const auto sha1 = base::text_at(file.value("hashes", base::Json::object()), "sha1"); !sha1.empty())
    planned.sha1 = sha1;
  if (planned.url.empty() || !base::is_plain_name(planned.filename))
    return base::fail(unavailable(fmt::format("версию {}: недопустимый файл «{}»", version_id, planned.filename)));
  return planned;
}

// The requested version is taken even when its project is in `installed`, so a mod can be
// installed over an older version of itself. Only dependencies are skipped as settled.
base::Result<std::vector<PlannedFile>> plan_install(std::string_view version_id, const std::set<std::string>& installed,
                                                    const VersionSource& source, bool follow_dependencies) {
  std::vector<PlannedFile> plan;
  std::deque<std::string> queue{std::string(version_id)};
  // Each version id enters the queue at most once, which ends cycles even among versions that name
  // no project.
  std::set<std::string> seen_versions{std::string(version_id)};
  std::set<std::string> taken_projects;
  // An empty project id is never settled; otherwise one version without a project would block all
  // others like it.
  auto is_settled = [&](const std::string& project) {
    return !project.empty() && (installed.contains(project) || taken_projects.contains(project));
  };

  std::size_t taken = 0;
  for (bool requested = true; !queue.empty(); requested = false) {
    // Computed before the pop, so the current version is included: with 2 taken and 3 queued, this
    // one is number 3 of 5.
    const auto found = taken + queue.size();
    const auto current = queue.front();
    queue.pop_front();
    // Versions skipped below count as taken too, so the positions in the plan may have gaps.
    ++taken;
    const auto version = TRY(source.version(current));
    auto file = TRY(planned_file(current, version));
    file.position = taken;
    file.found = found;
    // A dependency whose project arrived by another path in the meantime is settled already.
    if (!requested && is_settled(file.project_id)) continue;
    // Noted before the dependencies are read, so one that points back to this project is already
    // settled.
    if (!file.project_id.empty()) taken_projects.insert(file.project_id);
    plan.push_back(std::move(file));
    if (!follow_dependencies) continue;

    const auto dependencies = version.find("dependencies");
    if (dependencies == version.end() || !dependencies->is_array()) continue;
    for (const auto& dependency : *dependencies) {
      if (base::text_at(dependency, "dependency_type") != "required") continue;
      const auto project = base::text_at(dependency, "project_id");
      if (is_settled(project)) continue;
      // With neither id there is nothing to look up; the entry is passed over and does not fail
      // the plan.
      if (project.empty() && base::text_at(dependency, "version_id").empty()) continue;
      auto next = TRY(dependency_version(dependency, source));
      if (seen_versions.insert(next).second) queue.push_back(std::move(next));
    }
  }
  return plan;
}

}  // namespace core::mods
