#pragma once
// A ZIP copy of a whole instance folder: every file below it under one top folder named after the
// instance, streamed file by file so that memory stays small whatever the files weigh.

#include <filesystem>
#include <string_view>

#include "base/result.hpp"

namespace core {

// Writes the archive beside `target` and renames it into place, so a failed backup leaves an earlier
// one whole. A folder or file that cannot be read fails the backup: a copy with holes is no backup.
base::Result<void> write_instance_backup(std::string_view instance_id, const std::filesystem::path& target);

}  // namespace core
