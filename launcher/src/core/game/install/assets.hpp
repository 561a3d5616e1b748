#pragma once
// The asset index named by the root of a version's chain, and every object it lists that is missing.

#include <vector>

#include "base/result.hpp"
#include "core/game/install/batch.hpp"
#include "core/game/install/version_record.hpp"

namespace core::game {

// Answers the files that could not be had: the index is required, objects are not.
base::Result<std::vector<FailedJob>> download_assets(const std::vector<ChainLink>& chain, Progress& progress);

}  // namespace core::game
