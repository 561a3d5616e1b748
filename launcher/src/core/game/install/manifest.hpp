#pragma once
// The game's version manifest and the vanilla version records it points to.

#include <string>
#include <string_view>

#include "base/json.hpp"
#include "base/result.hpp"

namespace core::game {

// The manifest as the service sent it. A request that gets no answer fails with the client's own
// description, without prefix.
base::Result<base::Json> fetch_vanilla_versions();

// The version record of `version_id`, at the address the manifest gives for it.
base::Result<base::Json> fetch_version_json(std::string_view version_id);

// Stores the vanilla record of `version_id` and answers the id.
base::Result<std::string> install_version(std::string_view version_id);

}  // namespace core::game
