#pragma once
// The current user's list of installed programs, from which the system starts a program's
// uninstaller. Windows keeps it in the registry (HKCU's Uninstall key); on Linux each entry is a small
// JSON record in the user's configuration folder, $XDG_CONFIG_HOME/installed-programs/<key>.json.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.hpp"

namespace platform {

// One entry, created or opened for writing. Each value is written as it is set, replacing a value of
// the same name; values the entry already holds under other names stay.
class UninstallEntry {
 public:
  static base::Result<UninstallEntry> open(std::string_view key);
  UninstallEntry(UninstallEntry&&) noexcept;
  UninstallEntry& operator=(UninstallEntry&&) noexcept;
  ~UninstallEntry();

  base::Result<void> set_text(std::string_view name, std::string_view value);
  base::Result<void> set_number(std::string_view name, std::uint32_t value);

 private:
  struct State;
  explicit UninstallEntry(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

// A text value of an entry; nullopt when the entry or the value is missing or is not text.
std::optional<std::string> read_uninstall_text(std::string_view key, std::string_view name);

// Removes the entry with all its values. An entry that is not there is no failure.
base::Result<void> remove_uninstall_entry(std::string_view key);

}  // namespace platform
