#pragma once
// A modpack instance against its source: is there a newer version, where did the pack come from, and
// bringing the instance up to a newer version of the pack.

#include <optional>
#include <string>
#include <string_view>

#include "base/host.hpp"
#include "base/json.hpp"
#include "base/result.hpp"

namespace core::modpack {

base::Result<base::Json> check_pack_update(std::string_view instance_id);

// The process id in the name of an update's staging folder, "pack-update-<process id>-<uuid>" in the
// instance's `.data`; none for another name.
std::optional<unsigned long> update_staging_writer(std::string_view folder_name);

// Null for an instance without a pack source.
base::Result<base::Json> get_pack_source_info(std::string_view instance_id);

// Downloads every file the new version needs before it changes anything: a failure leaves the
// instance and its pack source as they were, so the update stays on offer.
base::Result<std::string> apply_pack_update(base::Events& events, std::string_view instance_id,
                                            std::string_view update_url,
                                            const std::optional<std::string>& new_version_ref);

}  // namespace core::modpack
