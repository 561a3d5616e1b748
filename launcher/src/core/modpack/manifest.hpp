#pragma once
// velkpack.json, the manifest of the launcher's own pack archive: what the index has no place for
// (the instance record, the content metadata, the pack source, servers and the last world).

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.hpp"
#include "base/result.hpp"

namespace core::modpack {

namespace fs = std::filesystem;

inline constexpr std::string_view manifest_name = "velkpack.json";

// The manifest of an instance, `modrinthIndexed` left to the archive writer. The instance record goes
// without this machine's program and icon paths.
base::Result<base::Json> build_pack_manifest(const fs::path& folder, const std::vector<std::string>& selected);

// Writes a manifest's parts into a new instance under fixed names only; the record takes the id.
base::Result<void> apply_pack_manifest(const fs::path& folder, std::string_view id, const base::Json& manifest);

}  // namespace core::modpack
