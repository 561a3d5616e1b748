#pragma once
// Walks an instance's folders depth first, in the order the system lists them. Links are never
// entered or taken, so an export copies only what lies inside the instance.

#include <filesystem>
#include <functional>
#include <string>

#include "base/result.hpp"

namespace core::modpack {

namespace fs = std::filesystem;

// A folder that cannot be listed either ends the walk (a whole-folder copy must not be silently
// short) or is passed by (a walk that looks for something).
enum class Unreadable { fails, passed_by };

struct WalkedEntry {
  fs::path path;
  std::string relative;  // below the instance folder, "/" between components
  bool folder = false;
};

base::Result<void> walk(const fs::path& instance_folder, const fs::path& start, Unreadable unreadable,
                        const std::function<base::Result<void>(const WalkedEntry&)>& visit);

}  // namespace core::modpack
