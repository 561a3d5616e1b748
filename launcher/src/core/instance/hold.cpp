#include "core/instance/hold.hpp"

#include <cstdio>
#include <map>
#include <mutex>
#include <string>
#include <utility>

#include "base/files.hpp"
#include "base/paths.hpp"
#include "core/instance/folders.hpp"
#include "platform/files.hpp"

namespace core {

namespace {

// One lock per instance folder this program has held; each is kept for the program's life, as there
// are only as many as instances.
std::shared_mutex& lock_within(const fs::path& folder) {
  static std::mutex registry_lock;
  static std::map<fs::path, std::unique_ptr<std::shared_mutex>> locks;
  std::lock_guard guard(registry_lock);
  auto& slot = locks[folder];
  if (!slot) slot = std::make_unique<std::shared_mutex>();
  return *slot;
}

bool is_there(const fs::path& folder) { return base::path_exists(folder) || platform::is_link(folder); }

// A wait may last as long as an update does, so the diagnostics tell why the command stands still.
void tell_wait(std::string_view id) {
  std::fprintf(stderr, "Сборка %.*s: команда ждёт окончания другой\n", static_cast<int>(id.size()), id.data());
}

void take_within(std::shared_mutex& within, InstanceUse use, std::string_view id) {
  const bool had = use == InstanceUse::changing ? within.try_lock() : within.try_lock_shared();
  if (had) return;
  tell_wait(id);
  if (use == InstanceUse::changing)
    within.lock();
  else
    within.lock_shared();
}

base::Result<platform::FolderLock> take_across(const fs::path& folder, InstanceUse use, std::string_view id) {
  const auto sharing = use == InstanceUse::changing ? platform::LockSharing::exclusive : platform::LockSharing::shared;
  if (auto had = TRY(platform::FolderLock::try_take(folder, sharing))) return std::move(*had);
  tell_wait(id);
  return platform::FolderLock::take(folder, sharing);
}

}  // namespace

InstanceHold::InstanceHold(InstanceHold&& other) noexcept
    : within_(std::exchange(other.within_, nullptr)), use_(other.use_), across_(std::move(other.across_)) {
  other.across_.reset();
}

InstanceHold::~InstanceHold() {
  across_.reset();
  if (!within_) return;
  if (use_ == InstanceUse::changing)
    within_->unlock();
  else
    within_->unlock_shared();
}

base::Result<InstanceHold> hold_instance(std::string_view id, InstanceUse use) {
  const auto folder = instance_folder(id);
  if (!folder || !is_there(*folder)) return InstanceHold();
  auto& within = lock_within(folder->lexically_normal());
  take_within(within, use, id);
  InstanceHold hold(within, use);
  auto across = take_across(*folder, use, id);
  // Deleted while this command waited (or a link that leads nowhere): the command finds it gone.
  if (!across && !base::path_exists(*folder)) return InstanceHold();
  hold.across_.emplace(TRY(std::move(across)));
  return hold;
}

base::Result<InstanceHold> hold_existing_instance(std::string_view id, InstanceUse use) {
  auto hold = TRY(hold_instance(id, use));
  const auto folder = instance_folder(id);
  std::error_code error;
  if (!folder || !fs::is_directory(*folder, error)) return base::fail(base::Error::custom("Сборка не найдена"));
  return hold;
}

}  // namespace core
