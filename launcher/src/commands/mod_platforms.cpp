// Commands of the mod platforms: search, projects and versions, from Modrinth, CurseForge or both.

#include <algorithm>
#include <future>

#include "base/text.hpp"
#include "commands/commands.hpp"
#include "core/curseforge/client.hpp"
#include "core/modrinth/client.hpp"

namespace commands {

namespace {

using base::Json;

// Builds the one query form that both platforms take, so the three search commands can't drift
// apart. A page that sends no direction gets descending order.
core::SearchQuery search_query(std::string query, std::string project_type, std::string game_version,
                               std::string loader, std::vector<std::string> categories, std::uint64_t page,
                               std::string sort, std::optional<bool> descending) {
  return {.query = std::move(query),
          .project_type = std::move(project_type),
          .game_version = std::move(game_version),
          .loader = std::move(loader),
          .categories = std::move(categories),
          .page = page,
          .sort = std::move(sort),
          .descending = descending.value_or(true)};
}

base::Result<Json> search_modrinth(std::string query, std::string project_type, std::string game_version,
                                   std::string loader, std::vector<std::string> categories, std::uint64_t page,
                                   std::string sort, std::optional<bool> descending) {
  return core::modrinth::search(
      search_query(query, project_type, game_version, loader, categories, page, sort, descending));
}

base::Result<Json> search_curseforge(std::string query, std::string project_type, std::string game_version,
                                     std::string loader, std::vector<std::string> categories, std::uint64_t page,
                                     std::string sort, std::optional<bool> descending) {
  return core::curseforge::search(
      search_query(query, project_type, game_version, loader, categories, page, sort, descending));
}

// Key by which hits of two platforms count as the same project: the title in lower case, so
// "Sodium" and "SODIUM" match. A hit without a title gets an empty key.
std::string title_key(const Json& hit) { return base::to_lower(hit.value("title", std::string())); }

// Modrinth's hits first; a CurseForge hit of the same title joins the Modrinth one instead of repeating it.
// The total is what the page can show: the merged hits.
Json merged(Json modrinth, const Json& curseforge) {
  Json hits = Json::array();
  // Each hit is copied, as it gains two fields before it is stored.
  for (auto hit : modrinth.value("hits", Json::array())) {
    hit["source"] = "modrinth";
    // Repeats the project id under a name that tells the platform, so a merged hit can carry
    // modrinth_id and curseforge_id side by side.
    hit["modrinth_id"] = hit.value("project_id", Json(""));
    hits.push_back(std::move(hit));
  }
  // Taken before any CurseForge hit is added, so twins are sought among Modrinth's hits only and
  // two CurseForge hits of one title both stay. With Modrinth's "Sodium" and "Iris" the count is
  // 2; CurseForge's "sodium" then joins the first, "JEI" is added as the third, and total_hits is
  // 3.
  const auto modrinth_count = hits.size();
  for (const auto& hit : curseforge.value("hits", Json::array())) {
    // The end of the range is worked out anew for each hit, because push_back below may move the
    // array and make older iterators invalid.
    const auto twin = std::find_if(hits.begin(), hits.begin() + static_cast<std::ptrdiff_t>(modrinth_count),
                                   [&](const Json& other) { return title_key(other) == title_key(hit); });
    // When nothing matches, find_if returns the end of the range it was given. After the first
    // added hit that is no longer hits.end(), so the test must be against the end of Modrinth's
    // part.
    if (twin != hits.begin() + static_cast<std::ptrdiff_t>(modrinth_count))
      (*twin)["curseforge_id"] = hit["curseforge_id"];
    else
      hits.push_back(hit);
  }
  Json out{{"hits", hits}, {"total_hits", hits.size()}};
  // CurseForge's answer may carry an error within a successful result; it is passed on next to the
  // hits, so the page can show both.
  if (curseforge.contains("error")) out["error"] = curseforge["error"];
  return out;
}

base::Result<Json> search_hybrid(std::string query, std::string project_type, std::string game_version,
                                 std::string loader, std::vector<std::string> categories, std::uint64_t page,
                                 std::string sort, std::optional<bool> descending) {
  // The task below holds this query by reference. It stays valid because get() ends the task
  // before the function returns.
  const auto request = search_query(query, project_type, game_version, loader, categories, page, sort, descending);
  // Side by side when a thread can be had, else after Modrinth's on this thread.
  auto curseforge =
      std::async(std::launch::async | std::launch::deferred, [&] { return core::curseforge::search(request); });
  // Must come before get(): waiting for CurseForge first would make the two searches run one after
  // the other even with a thread at hand.
  auto modrinth = core::modrinth::search(request);
  // Waits for the other thread, or runs the search here if it was deferred. A deferred search
  // wouldn't run at all without this call.
  auto curseforge_answer = curseforge.get();
  // One platform being down leaves the other's hits to show.
  return merged(modrinth ? std::move(*modrinth) : Json::object(),
                curseforge_answer ? *curseforge_answer : Json::object());
}

base::Result<Json> get_modrinth_project(std::string id) { return core::modrinth::project(id); }
base::Result<Json> get_modrinth_versions(std::string id) { return core::modrinth::project_versions(id); }
base::Result<Json> get_modrinth_version_details(std::string id) { return core::modrinth::version_details(id); }
base::Result<Json> get_curseforge_project(std::string id) { return core::curseforge::project_view(id); }
base::Result<Json> get_curseforge_versions(std::string id) { return core::curseforge::versions_view(id); }

base::Result<Json> get_curseforge_file_details(std::string mod_id, std::string file_id) {
  // Both ids arrive as text and are parsed before the platform is asked, so a malformed one costs
  // no request. The mod id goes first: when both are malformed, its error is the one the page
  // sees.
  const auto mod = core::curseforge::decimal_id(mod_id);
  if (!mod) return base::fail(base::Error::custom("Некорректный CurseForge mod id"));
  const auto file = core::curseforge::decimal_id(file_id);
  if (!file) return base::fail(base::Error::custom("Некорректный CurseForge file id"));
  return core::curseforge::file_details(*mod, *file);
}

// Adds the versions to the end of list, each marked with its platform so that the page can tell
// them apart once mixed. An answer that isn't an array adds nothing.
void append_tagged(Json& list, const Json& versions, std::string_view source) {
  if (!versions.is_array()) return;
  for (auto version : versions) {
    version["_source"] = source;
    list.push_back(std::move(version));
  }
}

// Versions of one project from the platforms it is known on: Modrinth's first, then CurseForge's,
// each in the order received and not sorted together. An absent id and an empty one both skip the
// platform; with neither, the answer is an empty array.
base::Result<Json> get_hybrid_versions(std::optional<std::string> modrinth_id,
                                       std::optional<std::string> curseforge_id) {
  Json out = Json::array();
  // Unlike search_hybrid, a failure here fails the whole command: TRY returns the error at once,
  // and CurseForge isn't asked after Modrinth has failed.
  if (modrinth_id && !modrinth_id->empty())
    append_tagged(out, TRY(core::modrinth::project_versions(*modrinth_id)), "modrinth");
  if (curseforge_id && !curseforge_id->empty())
    append_tagged(out, TRY(core::curseforge::versions_view(*curseforge_id)), "curseforge");
  return out;
}

}  // namespace

// The names after each function are the page's argument names, matched to its parameters by
// position. The three searches take the same eight in the same order, so a change to one list must
// be made to all three and to search_query.
void add_mod_platform_commands(webhost::CommandTable& table) {
  table.async("search_modrinth", search_modrinth, "query", "projectType", "gameVersion", "loader", "categories", "page",
              "sort", "sortDesc");
  table.async("search_curseforge", search_curseforge, "query", "projectType", "gameVersion", "loader", "categories",
              "page", "sort", "sortDesc");
  table.async("search_hybrid", search_hybrid, "query", "projectType", "gameVersion", "loader", "categories", "page",
              "sort", "sortDesc");
  table.async("get_modrinth_project", get_modrinth_project, "id");
  table.async("get_modrinth_versions", get_modrinth_versions, "id");
  table.async("get_modrinth_version_details", get_modrinth_version_details, "versionId");
  table.async("get_curseforge_project", get_curseforge_project, "id");
  table.async("get_curseforge_versions", get_curseforge_versions, "id");
  table.async("get_curseforge_file_details", get_curseforge_file_details, "modId", "fileId");
  table.async("get_hybrid_versions", get_hybrid_versions, "modrinthId", "curseforgeId");
}

}  // namespace commands
