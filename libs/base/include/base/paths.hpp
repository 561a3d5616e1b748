#pragma once
// Paths from outside (ids, file names, archive entries, index paths) pass one of two checks, with the
// same rules on every system: either separator, no "..", no root, no ":" or NUL in any component, no
// component of dots and blanks only or ending in a dot or a blank, and no Windows device name.

#include <filesystem>
#include <string>
#include <string_view>

#include "base/result.hpp"

namespace base {

namespace fs = std::filesystem;

// UTF-8 text <-> path, the only place where the system's own path encoding is met.
fs::path to_path(std::string_view utf8);
// Characters without a Unicode form become U+FFFD.
std::string to_text(const fs::path& path);

// True when `name` may stand as one component of a path we build: an id, a file name.
bool is_plain_name(std::string_view name);

// Joins a relative path from outside below `root`; refuses anything that could land elsewhere.
Result<fs::path> contained_join(const fs::path& root, std::string_view relative);

// True when `path` lies inside `root` (or is root), compared component by component after both are
// made absolute and normal. Links are not resolved.
bool is_within(const fs::path& root, const fs::path& path);

}  // namespace base
