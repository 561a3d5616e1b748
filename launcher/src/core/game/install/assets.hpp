#pragma once
// The asset index named by the root of a version's chain, and every object it lists that is missing.

#include <filesystem>
#include <optional>
#include <vector>

#include "base/result.hpp"
#include "core/game/install/batch.hpp"
#include "core/game/install/version_record.hpp"

namespace core::game {

// Answers the files that could not be had: the index is required, objects are not.
base::Result<std::vector<FailedJob>> download_assets(const std::vector<ChainLink>& chain, Progress& progress);

// Games before 1.7 read their assets by name, not through the index. When the chain's index says so,
// its objects are laid out by name, and the folder is answered for the game's assets folder: under
// assets/virtual/<index id> for a `virtual` index, under the instance's `resources` for one that
// `map_to_resources`. Only missing or different files are written. nullopt for every other index.
base::Result<std::optional<std::filesystem::path>> lay_out_assets_by_name(const std::vector<ChainLink>& chain,
                                                                          const std::filesystem::path& instance_folder);

}  // namespace core::game
