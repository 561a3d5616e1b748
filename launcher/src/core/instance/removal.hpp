#pragma once
// Deleting an instance and clearing its installed game version.

#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "base/result.hpp"

namespace core {

// Runs before an instance's folder is deleted, so that a running game lets go of its files first.
// The game launch registers the stop of a running game here; with nothing registered, nothing runs.
using BeforeInstanceDelete = std::function<void(std::string_view instance_id)>;

// Keeps a callback registered while it lives.
class BeforeDeleteHook {
 public:
  explicit BeforeDeleteHook(unsigned id) : id_(id) {}
  BeforeDeleteHook(BeforeDeleteHook&& other) noexcept : id_(std::exchange(other.id_, 0)) {}
  BeforeDeleteHook(const BeforeDeleteHook&) = delete;
  BeforeDeleteHook& operator=(const BeforeDeleteHook&) = delete;
  BeforeDeleteHook& operator=(BeforeDeleteHook&&) = delete;
  ~BeforeDeleteHook();

 private:
  unsigned id_;
};

[[nodiscard]] BeforeDeleteHook on_before_instance_delete(BeforeInstanceDelete callback);

// Stops the instance's game, then deletes its folder, trying again for a few seconds while the
// system still holds a file of it. A missing instance is no failure.
base::Result<void> delete_instance(std::string_view id);

// Removes the instance's game version, and its loader's versions for that game version, from the
// shared `versions` folder so the next launch installs them afresh.
base::Result<std::string> repair_core(std::string_view id);

}  // namespace core
