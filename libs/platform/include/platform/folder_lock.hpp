#pragma once
// A lock on a folder that other programs see too, held for as long as the object lives and let go by
// the system when the program ends in any way, a kill included. It leaves nothing on the disk: no lock
// file appears in the folder or beside it, and the folder can be deleted while it is held.

#include <cstdint>
#include <filesystem>
#include <optional>

#include "base/result.hpp"

namespace platform {

enum class LockSharing { shared, exclusive };

class FolderLock {
 public:
  // Waits until the lock is had: any number of shared holders at once, or one exclusive one. Each call
  // takes a lock of its own, so two holders in one program keep each other apart as two programs do.
  // Linux locks the folder itself (flock), again if the name came to mean another folder meanwhile.
  // Windows names a mutex after the folder's path; it has no shared mode, so there shared holders also
  // take their turns, and a holder lets go on the thread that took it.
  static base::Result<FolderLock> take(const std::filesystem::path& folder, LockSharing sharing);
  // The same without waiting: nullopt while another holder keeps it.
  static base::Result<std::optional<FolderLock>> try_take(const std::filesystem::path& folder, LockSharing sharing);

  FolderLock(FolderLock&& other) noexcept;
  FolderLock& operator=(FolderLock&&) = delete;
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;
  ~FolderLock();

 private:
  explicit FolderLock(std::intptr_t handle) : handle_(handle) {}
  static base::Result<std::optional<FolderLock>> take_if(const std::filesystem::path& folder, LockSharing sharing,
                                                         bool waiting);

  static constexpr std::intptr_t released = -1;
  std::intptr_t handle_ = released;  // the system's descriptor or handle
};

}  // namespace platform
