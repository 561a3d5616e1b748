/*
 * Answers two questions over the network: which game versions a loader can be used with, and which
 * loader versions exist for one game version. Fabric and Quilt have services of their own, while
 * Forge and NeoForge share a metadata index in which the game version is buried in each entry's
 * requirements. The JSON readers skip entries they cannot use, so one odd entry does not lose the
 * list. Errors come from the requests, a missing service address or, for game versions, a top
 * level that is not an array.
 */
#include "core/game/install/loader_versions.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "base/text.hpp"
#include "config/services.hpp"
#include "core/api/fetch_json.hpp"
#include "core/instance/orderings.hpp"

namespace core::game {

namespace {

// The views point at string literals in fabric_like, so copies stay valid. The key is looked up in
// the service configuration; the label appears only in request and error texts.
struct MetaService {
  std::string_view service_key;
  std::string_view api;  // "v2", "v3"
  std::string_view label;
};

// An empty answer sends the callers on to their Forge and other branches.
std::optional<MetaService> fabric_like(std::string_view loader) {
  if (loader == "fabric") return MetaService{"fabric_meta", "v2", "Fabric"};
  if (loader == "quilt") return MetaService{"quilt_meta", "v3", "Quilt"};
  return std::nullopt;
}

}  // namespace

// Also used for profile addresses. Failing on an empty origin stops callers from requesting a bare
// `/v1/…` path. Callers add the slash after the origin themselves.
base::Result<std::string> loader_metadata_origin() {
  auto origin = config::service("launcher_meta");
  if (origin.empty())
    return base::fail(
        base::Error::custom("Не задан адрес сервиса метаданных загрузчиков (launcher_meta в services.json)"));
  return origin;
}

namespace {

// `label_format` is parsed at run time, so the compiler does not check it: a malformed one throws
// from fmt. It may use one `{}`, which receives the uid.
base::Result<base::Json> fetch_index(std::string_view uid, std::string_view label_format) {
  const auto origin = TRY(loader_metadata_origin());
  return get_json_labelled(fmt::format(fmt::runtime(label_format), uid),
                           {.url = fmt::format("{}/v1/{}/", origin, uid)});
}

const base::Json* member(const base::Json& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  const auto found = object.find(std::string(key));
  return found == object.end() ? nullptr : &*found;
}

// The game version an index entry is built for: the `equals` of its first net.minecraft requirement.
const base::Json* first_game_requirement(const base::Json& entry) {
  const auto* requires_list = member(entry, "requires");
  if (!requires_list || !requires_list->is_array() || requires_list->empty()) return nullptr;
  for (const auto& item : *requires_list) {
    const auto* uid = member(item, "uid");
    // Comparing JSON with text is simply false for a value of another type, so `uid` needs no type
    // check.
    if (uid && *uid == "net.minecraft") return &item;
  }
  return nullptr;
}

// Several loader builds can target one game version, so repeats are dropped and the first-seen
// order is kept: 1.20.1, 1.20.1, 1.19.2 gives 1.20.1, 1.19.2.
std::vector<std::string> index_game_versions(const base::Json& index, Snapshots snapshots) {
  std::vector<std::string> versions;
  const auto* entries = member(index, "versions");
  if (!entries || !entries->is_array()) return versions;
  for (const auto& entry : *entries) {
    const auto* requirement = first_game_requirement(entry);
    const auto* equals = requirement ? member(*requirement, "equals") : nullptr;
    if (!equals || !equals->is_string()) continue;
    const auto& version = equals->get_ref<const std::string&>();
    if (snapshots == Snapshots::excluded && !is_release_version(version)) continue;
    if (std::ranges::find(versions, version) == versions.end()) versions.push_back(version);
  }
  return versions;
}

std::vector<std::string> index_loader_versions(const base::Json& index, std::string_view game_version) {
  std::vector<std::string> versions;
  const auto* entries = member(index, "versions");
  if (!entries || !entries->is_array()) return versions;
  for (const auto& entry : *entries) {
    const auto* requires_list = member(entry, "requires");
    if (!requires_list || !requires_list->is_array()) continue;
    for (const auto& item : *requires_list) {
      const auto* uid = member(item, "uid");
      const auto* equals = member(item, "equals");
      // The match is exact: a build for 1.20 is not listed for 1.20.1.
      if (!uid || *uid != "net.minecraft" || !equals || !equals->is_string() || *equals != game_version) continue;
      const auto* version = member(entry, "version");
      if (version && version->is_string()) versions.push_back(version->get<std::string>());
      // One matching requirement is enough; going on could list the same build twice.
      break;
    }
  }
  return versions;
}

// `wanted` is JSON so that one reader serves both a boolean and a text flag. With snapshots
// excluded, an entry lacking the flag is dropped; otherwise the flag is not considered.
std::vector<std::string> versions_where(const base::Json& entries, Snapshots snapshots, std::string_view key,
                                        const base::Json& wanted) {
  std::vector<std::string> versions;
  if (!entries.is_array()) return versions;
  for (const auto& entry : entries) {
    const auto* flag = member(entry, key);
    if (snapshots == Snapshots::excluded && (!flag || *flag != wanted)) continue;
    const auto* version = member(entry, "version");
    if (version && version->is_string()) versions.push_back(version->get<std::string>());
  }
  return versions;
}

}  // namespace

std::optional<std::string_view> loader_uid(std::string_view loader) {
  if (loader == "fabric") return "net.fabricmc.fabric-loader";
  if (loader == "quilt") return "org.quiltmc.quilt-loader";
  if (loader == "forge") return "net.minecraftforge";
  if (loader == "neoforge") return "net.neoforged";
  return std::nullopt;
}

// Accepts two or three parts made only of digits: `1.20` and `1.20.1` pass, while `23w14a`,
// `1.20-rc1` and `1..2` fail.
bool is_release_version(std::string_view version) {
  const auto parts = base::split(version, '.');
  if (parts.size() != 2 && parts.size() != 3) return false;
  return std::ranges::all_of(
      parts, [](std::string_view part) { return !part.empty() && base::leading_digits(part).size() == part.size(); });
}

// Given 1.20.1 marked stable and 23w14a marked not stable, excluding snapshots leaves just 1.20.1.
std::vector<std::string> stable_loader_versions(const base::Json& entries, Snapshots snapshots) {
  return versions_where(entries, snapshots, "stable", true);
}

std::vector<std::string> all_loader_versions(const base::Json& entries, Snapshots snapshots) {
  return versions_where(entries, snapshots, "version_type", "release");
}

// The version sits one level down, at `loader.version`. The service's own order is kept, which
// matters because pick_loader_version takes the first element.
std::vector<std::string> collect_loader_versions(const base::Json& entries) {
  std::vector<std::string> versions;
  if (!entries.is_array()) return versions;
  for (const auto& entry : entries) {
    const auto* loader = member(entry, "loader");
    const auto* version = loader ? member(*loader, "version") : nullptr;
    if (version && version->is_string()) versions.emplace_back(base::trim(version->get_ref<const std::string&>()));
  }
  return versions;
}

void sort_versions(std::vector<std::string>& versions) { sort_game_versions(versions); }

// Despite the name, the answer is a list of game versions, sorted by sort_versions whichever
// source it came from.
base::Result<std::vector<std::string>> get_loader_versions(std::string_view loader, Snapshots snapshots) {
  std::vector<std::string> versions;
  if (const auto service = fabric_like(loader)) {
    const auto list = TRY(get_json_labelled(
        fmt::format("{} game versions", service->label),
        {.url = fmt::format("{}/{}/versions/game", config::service(service->service_key), service->api)}));
    if (!list.is_array()) return base::fail(base::Error::custom(fmt::format("{} meta: не массив", service->label)));
    versions = stable_loader_versions(list, snapshots);
  } else if (loader == "forge" || loader == "neoforge") {
    // Dereferencing loader_uid relies on the branch condition: both names have a uid there. A
    // loader added to this branch needs one too.
    versions = index_game_versions(TRY(fetch_index(*loader_uid(loader), "Prism {} game versions")), snapshots);
  } else {
    // Any other loader name lands here and gets the general list of game versions, not an error.
    const auto tags = TRY(
        get_json_labelled("Modrinth game_version", {.url = config::service("modrinth_api") + "/v2/tag/game_version"}));
    if (!tags.is_array()) return base::fail(base::Error::custom("Modrinth: ожидался JSON-массив"));
    versions = all_loader_versions(tags, snapshots);
  }
  sort_versions(versions);
  return versions;
}

base::Result<std::vector<std::string>> fetch_loader_versions(std::string_view loader, std::string_view game_version) {
  const auto trimmed = base::trim(game_version);
  // A blank game version gives an empty success without a request.
  if (trimmed.empty()) return std::vector<std::string>{};
  if (const auto service = fabric_like(loader)) {
    const auto list =
        TRY(get_json_labelled(fmt::format("{} loaders for {}", loader, trimmed),
                              {.url = fmt::format("{}/{}/versions/loader/{}", config::service(service->service_key),
                                                  service->api, base::percent_encode(trimmed))}));
    // A reply that is not an array becomes an empty list here, whereas get_loader_versions reports
    // it as an error.
    return collect_loader_versions(list);
  }
  if (loader == "forge" || loader == "neoforge") {
    auto versions = index_loader_versions(TRY(fetch_index(*loader_uid(loader), "Prism {} loader list")), trimmed);
    sort_versions(versions);
    return versions;
  }
  // An unknown loader has no versions rather than an error, so pick_loader_version moves on to its
  // default.
  return std::vector<std::string>{};
}

}  // namespace core::game
