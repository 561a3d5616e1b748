#pragma once
// CurseForge's API for Minecraft: search, mods, files and the lookup by fingerprint. Every request
// carries the user's key, and is sent once more with the distributor's when CurseForge refuses the
// user's; without a key of the user's, the distributor's alone.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.hpp"
#include "base/result.hpp"
#include "core/api/client.hpp"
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

// The key to send first, and the one to try when CurseForge refuses it. Fails when the settings
// cannot be read or there is no key at all.
struct ApiKeys {
  std::string first;
  std::optional<std::string> second;
};
base::Result<ApiKeys> curseforge_api_keys();
// The first key, or nullopt when there is none to send.
std::optional<std::string> api_key();

// `request` (its URL whole) with the keys' headers, resent with the second key after a 401 or 403.
// An answer of any status; a failure only when no answer could be had.
base::Result<HttpResponse> curseforge_send(HttpRequest request, const ApiKeys& keys);
// A GET of `path` under the API root.
base::Result<HttpResponse> curseforge_get(std::string_view path, const ApiKeys& keys);

// A search hit, a mod or a file in the shape Modrinth gives them.
base::Json hit_from_mod(const base::Json& mod);
base::Json version_from_file(const base::Json& file);

// One page of hits, or {"error": ...} when CurseForge cannot be asked or refuses the key.
base::Result<base::Json> search(const SearchQuery& query);

// `data` of an answer; an error status fails.
base::Result<base::Json> mod(std::string_view mod_id);
base::Result<base::Json> mod_files(std::string_view mod_id);

// A file's record: Custom "Нет ключа CurseForge API", "CurseForge файл {}:{} — HTTP 404 Not Found",
// "CurseForge: пустой ответ файла"; Request when there is no answer or it is not JSON.
base::Result<base::Json> fetch_curseforge_file(std::uint64_t project_id, std::uint64_t file_id);
// Where a file is downloaded from, the one address every download of a CurseForge file uses (the
// record's own `downloadUrl` is left null for many files). Fails as above, with "download-url" in
// place of "файл", and with "CurseForge: сервер не вернул ссылку скачивания" for an empty address.
base::Result<std::string> fetch_curseforge_download_url(std::uint64_t project_id, std::uint64_t file_id);
// {"id", "title", "icon_url" (the logo whole), "summary", "body"}, or null when there is no key, the
// id is not a number, the status is an error or the answer has no `data`. Request when there is no
// answer or a successful one is not JSON.
base::Result<base::Json> fetch_curseforge_project(std::string_view project_id);

base::Result<base::Json> project_view(std::string_view mod_id);
base::Result<base::Json> versions_view(std::string_view mod_id);
base::Result<base::Json> file_details(std::uint64_t mod_id, std::uint64_t file_id);

// CurseForge's `data` for `fingerprints`, holding `exactMatches`. Without a key, without
// fingerprints or for an error status: no matches. Request when there is no answer, or a
// successful one is not JSON.
base::Result<base::Json> match_curseforge_fingerprints(const std::vector<std::uint32_t>& fingerprints);
// The same matches as {"fingerprint": number, "mod_id", "file": file}.
base::Result<base::Json> match_fingerprints(const std::vector<std::uint32_t>& fingerprints);

// The download address of a file; CurseForge leaves it null for files it may not hand out.
std::optional<std::string> download_url(const base::Json& file);
std::optional<std::string> sha1_of(const base::Json& file);

}  // namespace core::curseforge
