#pragma once
// The pack index (modrinth.index.json): what an install reads from it and what an export writes into
// it. Everything here is pure: a pack is a stranger's file, so every path it names is checked before
// anything is joined onto the instance folder.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/json.hpp"
#include "base/result.hpp"
#include "config/records.hpp"

namespace core::modpack {

namespace fs = std::filesystem;

inline constexpr std::string_view index_name = "modrinth.index.json";

struct GameSetup {
  std::string game_version = "1.20.1";
  std::string loader = "vanilla";
  std::string loader_version;
};

// The game version and loader an index asks for; anything missing or ill-typed reads as the defaults.
GameSetup game_setup_of(const base::Json& index);

// One file of the index that can be fetched: a text path, a first download address that is text.
struct IndexFile {
  std::string path;  // as the index writes it
  std::string url;
  std::string sha1;                   // empty when the index gives none
  std::optional<std::uint64_t> size;  // the index's fileSize, when it gives one above zero
};

// The fetchable files in index order. Entries whose path would leave the folder, or would replace one
// of the launcher's own records, are dropped.
std::vector<IndexFile> index_files(const base::Json& index);

// instance.json and pack_source.json at the top, which only the launcher writes, under any spelling the
// system takes for them.
enum class LauncherRecord { none, instance, pack_source };
LauncherRecord launcher_record(std::string_view relative);

// Where an index or archive path lands below `folder`; refuses the launcher's own records at the top
// (instance.json, pack_source.json), which only the launcher writes.
base::Result<fs::path> pack_target(const fs::path& folder, std::string_view path);

// What an install records of the index: every entry with a text path that stays inside, hash or not.
std::vector<config::InstalledFile> installed_files_of(const base::Json& index);

// Of a pack source that came from elsewhere, keeps only the files that an index could name, as every
// record the launcher makes itself holds; answers whether any went.
bool keep_pack_paths(config::PackSource& source);

// Hex digests are compared without regard to letter case.
bool same_digest(std::string_view a, std::string_view b);

// The header of an exported index, from the instance record as a plain JSON value.
base::Json index_header(const base::Json& instance, std::string_view default_name);

// Index entries from what a platform says of a file; nullopt when it offers no usable download.
std::optional<base::Json> modrinth_index_entry(const base::Json& version, std::string_view sha1, std::string_view path);
std::optional<base::Json> curseforge_index_entry(const base::Json& file, std::string_view path);

// Runtimes and caches never leave the machine: their first path component decides.
bool is_excluded_export_path(std::string_view relative);

// The project and version ids of a file address on Modrinth's file host, whose origin is given
// (either scheme is taken).
std::optional<std::pair<std::string, std::string>> parse_modrinth_cdn_url(std::string_view url,
                                                                          std::string_view cdn_origin);

}  // namespace core::modpack
