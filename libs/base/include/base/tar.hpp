#pragma once
// The listing of a gzip-compressed tar archive, which the system's tar unpacks: what it declares is
// what that writes, so the listing bounds the room an unpack takes.

#include <cstdint>
#include <filesystem>

#include "base/result.hpp"

namespace base::tar {

namespace fs = std::filesystem;

// The bytes the file entries declare together. Past `limit` it fails at once, before the rest of the
// archive is inflated; an archive that cannot be read fails too.
Result<std::uint64_t> declared_size(const fs::path& archive, std::uint64_t limit);

}  // namespace base::tar
