#pragma once
// Per-user protection of secrets at rest: the data protection of Windows, and on Linux AES-GCM with a
// random key kept in a file of mode 0600 in the user's state folder.

#include <string>
#include <string_view>

#include "base/result.hpp"

namespace platform {

base::Result<std::string> protect(std::string_view plain);
// Fails for data protected by another user or machine.
base::Result<std::string> unprotect(std::string_view sealed);

}  // namespace platform
