#pragma once
// The install and uninstall runs. Each works on a thread of its own and reports only through the
// events `install-progress` and `install-error`; a run stops at its first failure and undoes nothing.

#include <filesystem>
#include <optional>
#include <string>

#include "base/host.hpp"

namespace installer {

// The whole install, on the calling thread.
void install(base::Events& events, const std::string& install_path,
             const std::optional<std::filesystem::path>& payload);
void uninstall(base::Events& events);

// Start the run on a worker and return at once; without a thread for it, nothing starts.
base::Result<void> start_install(base::Events& events, std::string install_path,
                                 std::optional<std::filesystem::path> payload);
base::Result<void> start_uninstall(base::Events& events);

}  // namespace installer
