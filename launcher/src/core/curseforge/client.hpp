#pragma once
// CurseForge's API for Minecraft: search, mods, files and the lookup by fingerprint. Every request
// carries the user's key, or the distributor's when the user has none.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.hpp"
#include "base/result.hpp"
#include "core/api/json_request.hpp"
#include "core/modrinth/search.hpp"

namespace core::curseforge {

inline constexpr int minecraft_game_id = 432;
inline constexpr std::uint64_t total_cap = 10'000;
inline constexpr int required_relation = 3;
inline constexpr int optional_relation = 2;
inline constexpr int sha1_algorithm = 1;

std::optional<int> class_id(std::string_view project_type);
std::optional<int> mod_loader_type(std::string_view loader);
int sort_field(std::string_view sort);
std::string project_type_of_class(int class_id);

// A file's `gameVersions` mixes game versions, loader names and sides.
struct GameVersionTags {
  std::vector<std::string> game_versions;
  std::vector<std::string> loaders;  // lower case, as Modrinth names them
  std::vector<std::string> sides;    // "client", "server"
};
GameVersionTags split_game_versions(const base::Json& tags);

// An id as the pages send it: decimal digits, one leading "+" allowed, within 64 bits.
std::optional<std::uint64_t> decimal_id(std::string_view text);

// The key requests carry, or nullopt when neither the user nor the distributor has one.
std::optional<std::string> api_key();

// A search hit, a mod or a file in the shape Modrinth gives them.
base::Json hit_from_mod(const base::Json& mod);
base::Json version_from_file(const base::Json& file);

// One page of hits, or {"error": ...} when CurseForge cannot be asked or refuses the key.
base::Result<base::Json> search(const SearchQuery& query);

base::Result<base::Json> mod(std::string_view mod_id);
base::Result<base::Json> mod_files(std::string_view mod_id);
base::Result<base::Json> file(std::string_view mod_id, std::string_view file_id);

base::Result<base::Json> project_view(std::string_view mod_id);
base::Result<base::Json> versions_view(std::string_view mod_id);
base::Result<base::Json> file_details(std::string_view mod_id, std::string_view file_id);

// The exact matches among `fingerprints`: {"fingerprint": number, "mod_id", "file": file}. With the
// error status passed on, an answer that is not a success (a refused key included) matches nothing.
base::Result<base::Json> match_fingerprints(const std::vector<std::uint32_t>& fingerprints,
                                            ErrorStatus on_error = ErrorStatus::refused);

// The download address of a file; CurseForge leaves it null for files it may not hand out.
std::optional<std::string> download_url(const base::Json& file);
std::optional<std::string> sha1_of(const base::Json& file);

}  // namespace core::curseforge
