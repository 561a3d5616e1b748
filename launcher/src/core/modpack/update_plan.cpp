#include "core/modpack/update_plan.hpp"

#include <map>
#include <set>

namespace core::modpack {

namespace {

std::map<std::string, std::string> recorded_by_path(const std::vector<config::InstalledFile>& recorded) {
  std::map<std::string, std::string> by_path;
  for (const auto& file : recorded) by_path[file.path] = file.sha1;  // a later entry wins
  return by_path;
}

enum class Decision { nothing, download, keep };

Decision decide(const std::string& recorded, const IndexFile& file,
                const std::function<OnDisk(const IndexFile&)>& look) {
  if (same_digest(recorded, file.sha1)) return Decision::nothing;
  const auto disk = look(file);
  if (!disk.exists) return Decision::download;
  if (recorded.empty()) return Decision::keep;
  if (!disk.sha1 || same_digest(*disk.sha1, recorded)) return Decision::download;
  return Decision::keep;
}

}  // namespace

std::vector<std::string> stale_paths(const std::vector<config::InstalledFile>& recorded,
                                     const std::vector<IndexFile>& files) {
  std::set<std::string> listed;
  for (const auto& file : files) listed.insert(file.path);
  std::vector<std::string> stale;
  // What the pack recorded goes with it, changed by the player or not.
  for (const auto& [path, sha1] : recorded_by_path(recorded))
    if (!listed.contains(path)) stale.push_back(path);
  return stale;
}

UpdatePlan plan_update(const std::vector<config::InstalledFile>& recorded, const std::vector<IndexFile>& files,
                       const std::function<OnDisk(const IndexFile&)>& look) {
  const auto previous = recorded_by_path(recorded);
  UpdatePlan plan;
  plan.stale = stale_paths(recorded, files);
  for (const auto& file : files) {
    const auto found = previous.find(file.path);
    switch (decide(found == previous.end() ? std::string() : found->second, file, look)) {
      case Decision::nothing:
        break;
      case Decision::download:
        plan.downloads.push_back(file);
        break;
      case Decision::keep:
        plan.kept.push_back(file);
        break;
    }
  }
  return plan;
}

std::vector<config::InstalledFile> record_after_update(const std::vector<IndexFile>& files, const UpdatePlan& plan,
                                                       const std::function<OnDisk(const IndexFile&)>& look) {
  std::set<std::string> known;
  for (const auto* group : {&plan.downloads, &plan.kept})
    for (const auto& file : *group)
      if (!file.sha1.empty()) known.insert(file.path);
  std::vector<config::InstalledFile> record;
  for (const auto& file : files) {
    if (known.contains(file.path)) {
      record.push_back({file.path, file.sha1});
      continue;
    }
    const auto disk = look(file);
    if (disk.exists && disk.sha1) record.push_back({file.path, *disk.sha1});
  }
  return record;
}

}  // namespace core::modpack
