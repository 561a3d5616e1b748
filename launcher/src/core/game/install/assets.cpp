#include "core/game/install/assets.hpp"

#include <atomic>
#include <cstdio>

#include <fmt/format.h>

#include "base/files.hpp"
#include "base/paths.hpp"
#include "config/data_root.hpp"
#include "config/services.hpp"
#include "core/game/install/libraries.hpp"
#include "platform/files.hpp"

namespace core::game {

namespace {

namespace fs = std::filesystem;

struct IndexSource {
  std::string id;
  std::optional<std::string> url;
  std::optional<std::string> sha1;
  std::optional<std::uint64_t> size;
};

// The root of the chain names the index; a chain whose root record is missing has no assets yet.
std::optional<IndexSource> index_source(const std::vector<ChainLink>& chain) {
  if (chain.empty() || chain.back().record.inheritsFrom) return std::nullopt;
  const auto& document = chain.back().document;
  if (!document.is_object() || !document.contains("assetIndex")) return std::nullopt;
  const auto& index = document["assetIndex"];
  IndexSource source{.id = "legacy"};
  if (index.is_object()) {
    if (index.contains("id") && index["id"].is_string()) source.id = index["id"].get<std::string>();
    if (index.contains("url") && index["url"].is_string()) source.url = index["url"].get<std::string>();
    source.sha1 = sha1_of(index);
    source.size = size_of(index);
  }
  if (!base::is_plain_name(source.id)) return std::nullopt;
  return source;
}

// An index that is there and parses is kept; one that does not parse is fetched again.
base::Result<std::optional<base::Json>> read_index(const std::filesystem::path& file) {
  const auto text = base::read_text_if_exists(file);
  if (!text || !*text) return std::optional<base::Json>{};
  auto parsed = base::parse_json(**text);
  if (!parsed) return std::optional<base::Json>{};
  return std::optional<base::Json>(std::move(parsed->value));
}

std::vector<DownloadJob> missing_objects(const base::Json& index, const std::filesystem::path& objects) {
  std::vector<DownloadJob> jobs;
  if (!index.is_object() || !index.contains("objects") || !index["objects"].is_object()) return jobs;
  const auto base_url = config::service("game_assets");
  for (const auto& [name, object] : index["objects"].items()) {
    if (!object.is_object() || !object.contains("hash") || !object["hash"].is_string()) continue;
    const auto hash = object["hash"].get<std::string>();
    if (hash.size() < 2 || !base::is_plain_name(hash)) continue;
    const auto folder = hash.substr(0, 2);
    const auto file = objects / folder / hash;
    if (base::path_exists(file)) continue;
    jobs.push_back({fmt::format("{}/{}/{}", base_url, folder, hash), file, hash, Need::tolerated, size_of(object)});
  }
  return unique_by_path(std::move(jobs));
}

bool flag(const base::Json& index, const char* key) {
  return index.is_object() && index.contains(key) && index[key].is_boolean() && index[key].get<bool>();
}

// A copy of the object's size and time is already in place. The object itself, linked there by an
// older version, is not: a player's edit of it would change the store for every version using it.
bool in_place(const fs::path& object, const fs::path& target) {
  std::error_code error;
  if (fs::equivalent(object, target, error) || error) return false;
  const auto size = fs::file_size(target, error);
  if (error || size != fs::file_size(object, error) || error) return false;
  return fs::last_write_time(target, error) == fs::last_write_time(object, error) && !error;
}

// A copy, never a link: the laid-out files are the player's to edit, as players did in those versions.
// Put beside the target and renamed over it, so that a game never reads half a file.
base::Result<void> place(const fs::path& object, const fs::path& target) {
  static std::atomic<std::uint64_t> counter = 0;
  TRY_VOID(base::create_folders(target.parent_path()));
  auto sibling = target;
  sibling += fmt::format(".{}-{}.part", platform::process_id(), counter++);
  std::error_code error;
  fs::copy_file(object, sibling, fs::copy_options::overwrite_existing, error);
  if (!error) fs::last_write_time(sibling, fs::last_write_time(object, error), error);
  if (!error) fs::rename(sibling, target, error);
  if (error) {
    std::error_code ignored;
    fs::remove(sibling, ignored);
    return base::fail(base::io_error(error, target));
  }
  return {};
}

}  // namespace

base::Result<std::optional<fs::path>> lay_out_assets_by_name(const std::vector<ChainLink>& chain,
                                                             const fs::path& instance_folder) {
  const auto source = index_source(chain);
  if (!source) return std::optional<fs::path>{};
  const auto assets = config::data_root_dir() / "assets";
  const auto text = base::read_text_if_exists(assets / "indexes" / base::to_path(source->id + ".json"));
  // Every launch passes here, and a modern index is thousands of entries: one that names neither flag
  // is not parsed at all.
  if (!text || !*text ||
      ((*text)->find("\"virtual\"") == std::string::npos && (*text)->find("\"map_to_resources\"") == std::string::npos))
    return std::optional<fs::path>{};
  const auto parsed = base::parse_json(**text);
  if (!parsed) return std::optional<fs::path>{};
  const auto* index = &parsed->value;
  std::optional<fs::path> folder;
  if (flag(*index, "map_to_resources")) {
    folder = instance_folder / "resources";
  } else if (flag(*index, "virtual")) {
    folder = assets / "virtual" / base::to_path(source->id);
  } else {
    return folder;
  }
  if (!index->contains("objects") || !(*index)["objects"].is_object()) return folder;
  for (const auto& [name, object] : (*index)["objects"].items()) {
    if (!object.is_object() || !object.contains("hash") || !object["hash"].is_string()) continue;
    const auto hash = object["hash"].get<std::string>();
    if (hash.size() < 2 || !base::is_plain_name(hash)) continue;
    const auto stored = assets / "objects" / hash.substr(0, 2) / hash;
    const auto target = base::contained_join(*folder, name);
    if (!target || !base::path_exists(stored) || in_place(stored, *target)) continue;
    if (auto placed = place(stored, *target); !placed)
      return base::fail(
          base::Error::custom(fmt::format("Не удалось разложить ассет {}: {}", name, placed.error().display())));
  }
  return folder;
}

base::Result<std::vector<FailedJob>> download_assets(const std::vector<ChainLink>& chain, Progress& progress) {
  const auto assets = config::data_root_dir() / "assets";
  TRY_VOID(base::create_folders(assets / "indexes"));
  TRY_VOID(base::create_folders(assets / "objects"));
  const auto source = index_source(chain);
  if (!source) return std::vector<FailedJob>{};

  std::vector<FailedJob> failures;
  const auto index_file = assets / "indexes" / base::to_path(source->id + ".json");
  auto index = TRY(read_index(index_file));
  if (!index && source->url) {
    const DownloadJob job{*source->url, index_file, source->sha1, Need::required, source->size};
    if (auto fetched = download_job(job); !fetched) {
      std::fprintf(stderr, "Ошибка скачивания asset index: %s\n", fetched.error().display().c_str());
      failures.push_back({job, std::move(fetched).error()});
    }
    if (base::path_exists(index_file)) {
      const auto text = TRY(base::read_file(index_file));
      index = TRY(base::parse_json(text)).value;
    }
  }
  if (!index) return failures;

  auto batch_failures = run_download_batch(BatchKind::asset, missing_objects(*index, assets / "objects"), progress);
  failures.insert(failures.end(), batch_failures.begin(), batch_failures.end());
  return failures;
}

}  // namespace core::game
