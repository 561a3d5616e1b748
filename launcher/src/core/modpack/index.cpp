/*
 * Translates between the pack index as JSON and the launcher's own types, in both directions.
 * Reading goes through small lookups that answer "nothing" for a missing or ill-typed member, so a
 * malformed index loses entries or falls back to defaults instead of raising an error. Paths pass
 * through one gate, pack_target, which the fetch list, the installed list and the filter for
 * foreign pack sources share by way of is_pack_path. Writing builds a header and single entries
 * from platform answers, and one table of loader names serves both reading and writing.
 */
#include "core/modpack/index.hpp"

#include <array>

#include "base/paths.hpp"
#include "base/text.hpp"

namespace core::modpack {

namespace {

// Null stands for a missing key and also for a value that is no object, so lookups can be chained
// without checking types first. The pointer leads into `object` and is good only while that lives
// unchanged.
const base::Json* member(const base::Json& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  const auto found = object.find(key);
  return found == object.end() ? nullptr : &*found;
}

std::optional<std::string> text_member(const base::Json& object, std::string_view key) {
  const auto* value = member(object, key);
  if (!value || !value->is_string()) return std::nullopt;
  return value->get<std::string>();
}

std::string sha1_of_entry(const base::Json& entry) {
  const auto* hashes = member(entry, "hashes");
  return hashes ? text_member(*hashes, "sha1").value_or("") : std::string();
}

// A count as JSON holds it: parsed text gives unsigned numbers, values built in code signed ones.
std::optional<std::uint64_t> count_of(const base::Json* value) {
  // A fraction such as 3.0 is not an integer to the JSON library and is refused. So is an unsigned
  // number above the signed 64-bit range, because it reads as negative here.
  if (!value || !value->is_number_integer() || value->get<std::int64_t>() < 0) return std::nullopt;
  return value->get<std::uint64_t>();
}

// Zero stands for an unknown size; index_files reads a zero back as no size at all.
std::uint64_t size_member(const base::Json& object, std::string_view key) {
  return count_of(member(object, key)).value_or(0);
}

base::Json entry_for(std::string_view path, std::string sha1, std::string sha512, std::string url, std::uint64_t size) {
  return {{"path", std::string(path)},
          {"hashes", {{"sha1", std::move(sha1)}, {"sha512", std::move(sha512)}}},
          {"env", {{"client", "required"}, {"server", "required"}}},
          {"downloads", base::Json::array({std::move(url)})},
          {"fileSize", size}};
}

// A CurseForge hash of one algorithm; an entry without a numeric algorithm ends the search.
std::optional<std::string> curseforge_hash(const base::Json& file, int algorithm) {
  const auto* hashes = member(file, "hashes");
  if (!hashes || !hashes->is_array()) return std::nullopt;
  for (const auto& hash : *hashes) {
    const auto algo = count_of(member(hash, "algo"));
    if (!algo) return std::nullopt;
    // Other algorithms are passed over. The first match decides: if its value is not text the
    // answer is nullopt, and later hashes are not tried.
    if (*algo != std::uint64_t(algorithm)) continue;
    const auto value = text_member(hash, "value");
    return value ? std::optional(base::ascii_lower(*value)) : std::nullopt;
  }
  return std::nullopt;
}

// Pairs the key an index uses with the launcher's loader name. The order matters when an index
// names several loaders: with both "forge" and "quilt-loader" present, quilt is taken.
constexpr std::array<std::pair<std::string_view, std::string_view>, 4> loader_keys = {
    {{"fabric-loader", "fabric"}, {"quilt-loader", "quilt"}, {"forge", "forge"}, {"neoforge", "neoforge"}}};

}  // namespace

// Starts from the defaults and overwrites only what the index gives as text. A loader key whose
// version is not text is skipped, and the next key gets its chance.
GameSetup game_setup_of(const base::Json& index) {
  GameSetup setup;
  const auto* dependencies = member(index, "dependencies");
  if (!dependencies) return setup;
  if (auto game = text_member(*dependencies, "minecraft")) setup.game_version = std::move(*game);
  for (const auto& [key, loader] : loader_keys)
    if (auto version = text_member(*dependencies, key)) {
      setup.loader = loader;
      setup.loader_version = std::move(*version);
      break;
    }
  return setup;
}

// Reduces a path to one spelling before comparing: "./Instance.JSON. " is lowered, loses "./",
// then the blank and the dot, and matches as the instance record. Only the top level counts, so
// "mods/instance.json" is none.
LauncherRecord launcher_record(std::string_view relative) {
  // Windows takes either letter case for the same file, and drops dots and blanks at a name's end.
  auto name = base::ascii_lower(relative);
  while (name.starts_with("./")) name.erase(0, 2);
  while (name.ends_with('.') || name.ends_with(' ')) name.pop_back();
  if (name == "instance.json") return LauncherRecord::instance;
  if (name == "pack_source.json") return LauncherRecord::pack_source;
  return LauncherRecord::none;
}

base::Result<fs::path> pack_target(const fs::path& folder, std::string_view path) {
  // Joined first and compared afterwards, so the record check sees the place the path really leads
  // to, relative to the folder, and not the text the pack wrote.
  const auto target = TRY(base::contained_join(folder, path));
  if (launcher_record(base::to_text(target.lexically_relative(folder))) != LauncherRecord::none)
    return base::fail(base::Error::custom("Файл лаунчера в паке: " + std::string(path)));
  return target;
}

// Any folder shows whether a path is acceptable; the check does not touch the disk.
bool is_pack_path(std::string_view path) { return pack_target("instance", path).has_value(); }

std::vector<IndexFile> index_files(const base::Json& index) {
  std::vector<IndexFile> files;
  const auto* entries = member(index, "files");
  if (!entries || !entries->is_array()) return files;
  for (const auto& entry : *entries) {
    auto path = text_member(entry, "path");
    const auto* downloads = member(entry, "downloads");
    // Only the first address is ever used, so an entry whose first one is not text is skipped even
    // if a later one would do.
    if (!path || !downloads || !downloads->is_array() || downloads->empty() || !downloads->front().is_string())
      continue;
    if (!is_pack_path(*path)) continue;
    auto size = count_of(member(entry, "fileSize"));
    // A declared size of 0 is treated as not given, so that nobody downstream takes it for the
    // expected length.
    if (size == 0) size.reset();
    files.push_back({std::move(*path), downloads->front().get<std::string>(), sha1_of_entry(entry), size});
  }
  return files;
}

// Wider than index_files, since downloads are not looked at: an entry with an empty "downloads"
// array cannot be fetched but is still recorded here.
std::vector<config::InstalledFile> installed_files_of(const base::Json& index) {
  std::vector<config::InstalledFile> installed;
  const auto* entries = member(index, "files");
  if (!entries || !entries->is_array()) return installed;
  for (const auto& entry : *entries)
    if (auto path = text_member(entry, "path"); path && is_pack_path(*path))
      installed.push_back({std::move(*path), sha1_of_entry(entry)});
  return installed;
}

// Erases in place and answers true when at least one entry went, which tells settle_pack_source
// that the file on disk must be written again.
bool keep_pack_paths(config::PackSource& source) {
  return std::erase_if(source.installed_files(),
                       [](const config::InstalledFile& file) { return !is_pack_path(file.path); }) > 0;
}

bool same_digest(std::string_view a, std::string_view b) { return base::iequals_ascii(a, b); }

base::Json index_header(const base::Json& instance, std::string_view default_name) {
  const auto game_version = text_member(instance, "game_version").value_or("1.20.1");
  const auto loader = text_member(instance, "loader").value_or("vanilla");
  const auto loader_version = text_member(instance, "loader_version").value_or("");
  base::Json dependencies = {{"minecraft", game_version}};
  // A loader without a version is left out, and game_setup_of then reads the exported index as
  // vanilla. Otherwise the table is used backwards, "fabric" becoming "fabric-loader"; a loader it
  // does not know keeps its own name as the key.
  if (loader != "vanilla" && !loader_version.empty()) {
    std::string key = loader;
    for (const auto& [index_key, name] : loader_keys)
      if (name == loader) key = index_key;
    dependencies[key] = loader_version;
  }
  return {{"formatVersion", 1},           {"game", "minecraft"},
          {"versionId", "1.0.0"},         {"name", text_member(instance, "name").value_or(std::string(default_name))},
          {"files", base::Json::array()}, {"dependencies", std::move(dependencies)}};
}

// A version can hold several files, so the one whose SHA-1 matches the local file is searched for.
// A file without a SHA-1, or a match without an address, ends the search with nullopt; a missing
// SHA-512 or size only leaves "" or 0 in the entry.
std::optional<base::Json> modrinth_index_entry(const base::Json& version, std::string_view sha1,
                                               std::string_view path) {
  const auto* files = member(version, "files");
  if (!files || !files->is_array()) return std::nullopt;
  for (const auto& file : *files) {
    const auto* hashes = member(file, "hashes");
    const auto file_sha1 = hashes ? text_member(*hashes, "sha1") : std::nullopt;
    if (!file_sha1) return std::nullopt;
    if (!same_digest(*file_sha1, sha1)) continue;
    auto url = text_member(file, "url");
    if (!url) return std::nullopt;
    return entry_for(path, std::string(sha1), text_member(*hashes, "sha512").value_or(""), std::move(*url),
                     size_member(file, "size"));
  }
  return std::nullopt;
}

std::optional<base::Json> curseforge_index_entry(const base::Json& file, std::string_view path) {
  auto url = text_member(file, "downloadUrl");
  auto sha1 = curseforge_hash(file, 1);
  // Both are required. CurseForge may send a null downloadUrl, which text_member refuses like a
  // missing one, so such a file gets no index entry.
  if (!url || !sha1) return std::nullopt;
  return entry_for(path, std::move(*sha1), curseforge_hash(file, 4).value_or(""), std::move(*url),
                   size_member(file, "fileLength"));
}

bool is_excluded_export_path(std::string_view relative) {
  while (relative.starts_with('/')) relative.remove_prefix(1);
  // Only the whole first component is compared, in lower case: "/Runtime/bin/x" is excluded, while
  // "mods/java/x" and "javadocs/x" are not.
  const auto first = base::ascii_lower(relative.substr(0, relative.find('/')));
  for (const std::string_view excluded : {"jre", "jdk", "java", ".jbang", ".cache", "runtime"})
    if (first == excluded) return true;
  return false;
}

std::optional<std::pair<std::string, std::string>> parse_modrinth_cdn_url(std::string_view url,
                                                                          std::string_view cdn_origin) {
  const auto scheme_end = cdn_origin.find("://");
  if (scheme_end == std::string_view::npos) return std::nullopt;
  // Drops the origin's scheme and keeps all that follows it, so that the same host can be tried
  // below with either scheme.
  const auto host = cdn_origin.substr(scheme_end + 3);
  std::string_view rest;
  for (const std::string_view scheme : {"https://", "http://"}) {
    const auto prefix = std::string(scheme) + std::string(host) + "/data/";
    if (url.starts_with(prefix)) rest = url.substr(prefix.size());
  }
  // A default-made view has a null pointer, which tells "no prefix matched" from a matched prefix
  // with nothing after it; the latter fails at the search for a slash.
  if (rest.data() == nullptr) return std::nullopt;
  const auto first = rest.find('/');
  if (first == std::string_view::npos) return std::nullopt;
  const auto project = rest.substr(0, first);
  rest.remove_prefix(first + 1);
  if (!rest.starts_with("versions/")) return std::nullopt;
  rest.remove_prefix(std::string_view("versions/").size());
  // For "/data/AAAA/versions/BBBB/mod.jar" after the host this gives AAAA and BBBB. An address
  // that stops right after the version id works too, because without a slash the rest is taken
  // whole.
  return std::pair{std::string(project), std::string(rest.substr(0, rest.find('/')))};
}

}  // namespace core::modpack
