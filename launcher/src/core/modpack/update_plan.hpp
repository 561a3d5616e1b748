#pragma once
// Which pack files an update fetches, keeps and removes. Pure: what is on disk comes in as answers
// to a question, so every rule can be tried on records alone.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "config/records.hpp"
#include "core/modpack/index.hpp"

namespace core::modpack {

// What lies at a pack file's place in the instance.
struct OnDisk {
  bool exists = false;
  std::optional<std::string> sha1;  // nullopt when it exists but cannot be read
};

struct UpdatePlan {
  std::vector<IndexFile> downloads;
  std::vector<IndexFile> kept;  // changed by the user, or there before the pack knew them
  // Recorded by the last install and gone from the new index, whatever the player made of them.
  std::vector<std::string> stale;
};

// The recorded paths that the new index no longer lists, in the record's path order.
std::vector<std::string> stale_paths(const std::vector<config::InstalledFile>& recorded,
                                     const std::vector<IndexFile>& files);

// `look` is asked only about files whose recorded digest differs from the new one.
UpdatePlan plan_update(const std::vector<config::InstalledFile>& recorded, const std::vector<IndexFile>& files,
                       const std::function<OnDisk(const IndexFile&)>& look);

// The new record of the pack's files: each file of the index that is there once every download has
// succeeded. A kept file is recorded with the index's digest, so that the next update keeps it too
// unless the pack changes it again.
std::vector<config::InstalledFile> record_after_update(const std::vector<IndexFile>& files, const UpdatePlan& plan,
                                                       const std::function<OnDisk(const IndexFile&)>& look);

}  // namespace core::modpack
