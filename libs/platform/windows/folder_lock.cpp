#include "platform/folder_lock.hpp"

#include <windows.h>

#include <string>
#include <utility>

#include "platform/digest.hpp"
#include "wide.hpp"

namespace platform {

namespace {

HANDLE handle_of(std::intptr_t value) { return reinterpret_cast<HANDLE>(value); }

// Windows names a folder in any letter case, so the mutex is named after the path in one case. A
// name may be no longer than a path, hence the digest.
std::wstring mutex_name(const std::filesystem::path& folder) {
  std::wstring path = std::filesystem::absolute(folder).lexically_normal().wstring();
  ::CharUpperBuffW(path.data(), static_cast<DWORD>(path.size()));
  return L"Local\\pellisar-folder-" + windows::to_wide(digest_hex(DigestKind::sha1, windows::to_utf8(path)));
}

}  // namespace

base::Result<std::optional<FolderLock>> FolderLock::take_if(const std::filesystem::path& folder, LockSharing,
                                                            bool waiting) {
  const HANDLE mutex = ::CreateMutexW(nullptr, FALSE, mutex_name(folder).c_str());
  if (mutex == nullptr) return base::fail(windows::failure_on(folder));
  // An abandoned mutex, whose holder ended without letting go, is had all the same.
  const DWORD waited = ::WaitForSingleObject(mutex, waiting ? INFINITE : 0);
  if (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED)
    return std::optional<FolderLock>(FolderLock(reinterpret_cast<std::intptr_t>(mutex)));
  auto error = windows::failure_on(folder);
  ::CloseHandle(mutex);
  if (waited == WAIT_TIMEOUT) return std::optional<FolderLock>();
  return base::fail(std::move(error));
}

FolderLock::FolderLock(FolderLock&& other) noexcept : handle_(std::exchange(other.handle_, released)) {}

FolderLock::~FolderLock() {
  if (handle_ == released) return;
  ::ReleaseMutex(handle_of(handle_));
  ::CloseHandle(handle_of(handle_));
}

}  // namespace platform
