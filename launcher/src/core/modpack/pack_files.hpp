#pragma once
// Fetching the files a pack index lists, 32 at a time, each checked against the index's SHA-1 and put
// in place only when whole.

#include <filesystem>
#include <vector>

#include "base/result.hpp"
#include "core/game/install/batch.hpp"
#include "core/modpack/index.hpp"

namespace core::modpack {

// Every file is tried, whatever becomes of the others; then the ones that could not be had are named
// in the error.
base::Result<void> fetch_pack_files(game::BatchKind kind, const std::vector<IndexFile>& files,
                                    const fs::path& folder, game::Progress& progress);

// The same for a fetch into other places than the files' own (an update's staging folder).
base::Result<void> fetch_pack_files_to(game::BatchKind kind, const std::vector<IndexFile>& files,
                                       const std::vector<fs::path>& targets, game::Progress& progress);

}  // namespace core::modpack
