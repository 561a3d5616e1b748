#pragma once
// One instance's files are changed by one command at a time. An update, a content install or a
// deletion holds its instance alone; an export or a backup reads it beside other readers (on Windows
// they take turns), so that what it carries is the instance before or after a change, never half of
// one. A command that finds the instance held waits for its turn, whether the holder is this program
// or another one on the same data root.

#include <memory>
#include <optional>
#include <shared_mutex>
#include <string_view>

#include "base/result.hpp"
#include "platform/folder_lock.hpp"

namespace core {

enum class InstanceUse { reading, changing };

class InstanceHold {
 public:
  InstanceHold() = default;
  InstanceHold(InstanceHold&& other) noexcept;
  InstanceHold& operator=(InstanceHold&&) = delete;
  ~InstanceHold();

 private:
  friend base::Result<InstanceHold> hold_instance(std::string_view id, InstanceUse use);
  InstanceHold(std::shared_mutex& within, InstanceUse use) : within_(&within), use_(use) {}

  std::shared_mutex* within_ = nullptr;  // the hold among this program's threads
  InstanceUse use_ = InstanceUse::reading;
  std::optional<platform::FolderLock> across_;  // the hold against other programs
};

// Waits until the instance can be had for `use`, and holds it while the answer lives. The lock is the
// instance folder's own (platform::FolderLock), so nothing is written for it: no file travels in an
// export or a backup, none is left outside the instance, and a deletion holds it while the folder goes.
// An id that names no instance holds nothing: the command then answers as it does for a missing
// instance, once it looks.
base::Result<InstanceHold> hold_instance(std::string_view id, InstanceUse use);

// The same for a command that would otherwise make the instance's folders anew (an install into an
// instance deleted meanwhile): once held, a missing instance is its failure, "Сборка не найдена".
base::Result<InstanceHold> hold_existing_instance(std::string_view id, InstanceUse use);

}  // namespace core
