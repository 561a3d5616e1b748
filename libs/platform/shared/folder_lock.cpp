/*
 * Both ways of taking a folder lock go through take_if and differ only in whether they wait.
 */
#include "platform/folder_lock.hpp"

#include <utility>

namespace platform {

base::Result<FolderLock> FolderLock::take(const std::filesystem::path& folder, LockSharing sharing) {
  // The optional is unwrapped untested, so take_if must never return an empty one when told to
  // wait.
  return std::move(*TRY(take_if(folder, sharing, true)));
}

base::Result<std::optional<FolderLock>> FolderLock::try_take(const std::filesystem::path& folder, LockSharing sharing) {
  return take_if(folder, sharing, false);
}

}  // namespace platform
