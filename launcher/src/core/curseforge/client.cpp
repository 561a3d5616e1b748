/*
 * Builds CurseForge requests, sends them with the API keys and reshapes the JSON answers into the
 * records that the launcher's pages read. Requests all end in curseforge_send, which chooses the
 * key; ask and data_of lead there with whole URLs, curseforge_get with paths under the API root.
 * The converters, such as hit_from_mod and split_game_versions, work on records already fetched
 * and send nothing. The views join several requests: the main record has to arrive, while a
 * description or changelog that cannot be had becomes empty text. Keys are read from the settings
 * anew for each operation, and nothing is cached between calls.
 */
#include "core/curseforge/client.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <map>
#include <utility>

#include <fmt/format.h>

#include "base/text.hpp"
#include "config/services.hpp"
#include "config/settings.hpp"
#include "core/api/client.hpp"
#include "core/api/fetch_json.hpp"
#include "core/api/json_request.hpp"
#include "core/api/status.hpp"

namespace core::curseforge {

namespace {

constexpr std::string_view label = "CurseForge";

// Read in both directions, by name in class_id and by number in project_type_of_class, so names
// and numbers must both stay unique.
constexpr std::array<std::pair<std::string_view, int>, 5> classes = {
    {{"mod", 6}, {"modpack", 4471}, {"resourcepack", 12}, {"shader", 6552}, {"datapack", 6945}}};
// Names must be lower case: both users of this table lower the text before looking it up, so a
// capital letter here would never match.
constexpr std::array<std::pair<std::string_view, int>, 4> loaders = {
    {{"forge", 1}, {"fabric", 4}, {"quilt", 5}, {"neoforge", 6}}};
constexpr std::array<std::pair<std::string_view, int>, 7> sort_fields = {{{"relevance", 1},
                                                                          {"popularity", 2},
                                                                          {"updated", 3},
                                                                          {"name", 4},
                                                                          {"author", 5},
                                                                          {"downloads", 6},
                                                                          {"rating", 12}}};

// A linear scan with an exact, case-sensitive comparison; callers that accept any case lower the
// key first.
template <std::size_t N>
std::optional<int> lookup(const std::array<std::pair<std::string_view, int>, N>& table, std::string_view key) {
  const auto found = std::ranges::find(table, key, &std::pair<std::string_view, int>::first);
  return found == table.end() ? std::nullopt : std::optional<int>(found->second);
}

// The path is appended as it stands, so text taken from outside has to go through encoded before
// it gets here.
std::string api(std::string_view path) { return config::service("curseforge_api") + std::string(path); }
std::string encoded(std::string_view id) { return base::percent_encode(id); }

// One test serves two purposes: curseforge_send uses it to decide on a second try, and callers use
// it to tell a refused key from other error statuses.
bool refuses_key(long status) { return status == 401 || status == 403; }

base::Error no_key_error() { return base::Error::custom("Нет ключа CurseForge API"); }

// For an error status `value` stays null, so `status` has to be checked before the body is read.
struct Answer {
  long status = 0;
  base::Json value;
};

// An error status is an answer here; the callers decide what it means for them.
base::Result<Answer> ask(HttpRequest request) {
  const auto keys = curseforge_api_keys();
  // Whatever kept the keys from being had, unreadable settings included, is reported as the
  // missing key.
  if (!keys) return base::fail(no_key_error());
  const auto response = TRY(curseforge_send(std::move(request), *keys));
  if (!is_success(response.status)) return Answer{.status = response.status};
  return Answer{.status = response.status, .value = TRY(fetch_json_labelled(label, response))};
}

base::Result<base::Json> data_of(std::string url) {
  const auto answer = TRY(ask({.url = url}));
  // curseforge_send has already tried the second key if there was one, so a refusal seen here is
  // final.
  if (refuses_key(answer.status)) return base::fail(base::Error::custom("CurseForge отклонил API-ключ"));
  if (!is_success(answer.status)) return base::fail(status_error(answer.status, url));
  // Only the presence of `data` is checked. A null or a value of another type passes through,
  // which is why callers test for an array or a string themselves.
  if (!answer.value.is_object() || !answer.value.contains("data"))
    return base::fail(base::Error::custom("CurseForge: ответ без data"));
  return answer.value["data"];
}

// The body of a file's record or its address; nullopt when the body has no `data`. The texts are
// those the pages show for each way it fails.
base::Result<std::optional<base::Json>> file_data(std::string_view what, std::uint64_t project_id,
                                                  std::uint64_t file_id, std::string_view tail) {
  const auto keys = curseforge_api_keys();
  if (!keys) return base::fail(no_key_error());
  // The tail picks what is asked about the file: with project 10 and file 20, an empty tail gives
  // /v1/mods/10/files/20, and "/download-url" gives /v1/mods/10/files/20/download-url.
  const auto path = fmt::format("/v1/mods/{}/files/{}{}", project_id, file_id, tail);
  const auto response = TRY(curseforge_get(path, *keys));
  if (!is_success(response.status))
    return base::fail(base::Error::custom(
        fmt::format("CurseForge {} {}:{} — HTTP {}", what, project_id, file_id, status_text(response.status))));
  auto body = TRY(json_body(response));
  // Absent `data` gives nullopt, while `data` that is present but null gives an optional holding
  // JSON null; fetch_curseforge_download_url has to handle both.
  if (!body.is_object() || !body.contains("data")) return std::optional<base::Json>();
  return std::optional(std::move(body["data"]));
}

std::string search_url(const SearchQuery& query) {
  // `index` counts hits, not pages, hence the multiplication: with a page size of 20, page 0
  // starts at hit 0 and page 2 at hit 40.
  std::string url =
      api(fmt::format("/v1/mods/search?gameId={}&searchFilter={}&sortField={}&sortOrder={}&index={}&pageSize={}",
                      minecraft_game_id, encoded(query.query), sort_field(query.sort),
                      query.descending ? "desc" : "asc", query.page * search_page_size, search_page_size));
  // A project type or loader that the tables do not know adds no filter, so the search becomes
  // wider instead of failing.
  if (const auto id = class_id(query.project_type)) url += fmt::format("&classId={}", *id);
  if (!query.game_version.empty()) url += "&gameVersion=" + encoded(query.game_version);
  if (const auto type = mod_loader_type(query.loader)) url += fmt::format("&modLoaderType={}", *type);
  return url;
}

// A dependency names its mod by number alone; the mod's name is asked once per mod.
base::Json dependencies_with(const base::Json& file, std::optional<int> relation,
                             std::map<std::string, std::string>& titles) {
  base::Json out = base::Json::array();
  const auto found = file.find("dependencies");
  if (found == file.end() || !found->is_array()) return out;
  for (const auto& dependency : *found) {
    const auto type = static_cast<int>(base::integer_at(dependency, "relationType", 0));
    // An empty `relation` asks for whatever is neither required nor optional. Type 3 goes to the
    // required list, type 2 to the optional one, and type 5 to the rest, as does a missing type,
    // which reads as 0.
    const bool wanted = relation ? type == *relation : type != required_relation && type != optional_relation;
    if (!wanted) continue;
    const auto mod_id = base::id_text(dependency.value("modId", base::Json()));
    // `titles` belongs to the caller and outlives this call, so a mod found in several lists costs
    // one lookup.
    if (!titles.contains(mod_id)) {
      const auto project = fetch_curseforge_project(mod_id);
      const auto title = project ? base::text_at(*project, "title") : "";
      // The id stands in when the lookup fails or gives no title. It is stored as well, so a
      // failed lookup is not repeated for the same mod.
      titles[mod_id] = title.empty() ? mod_id : title;
    }
    out.push_back({{"mod_id", mod_id}, {"title", titles[mod_id]}, {"relation_type", type}});
  }
  return out;
}

}  // namespace

std::optional<std::uint64_t> decimal_id(std::string_view text) {
  // from_chars does not accept a plus sign, so one is removed first. A second one stays and fails
  // the digit check: "+5" gives 5, "++5" gives nullopt.
  if (text.starts_with('+')) text.remove_prefix(1);
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The emptiness test must come first, because front() may not be called on an empty view, which
  // is what "+" alone leaves. The later tests refuse 18446744073709551616, which overflows 64
  // bits, and "12a", where parsing stops before the end.
  if (text.empty() || !std::isdigit(static_cast<unsigned char>(text.front())) || error != std::errc() ||
      end != text.data() + text.size())
    return std::nullopt;
  return value;
}

std::optional<int> class_id(std::string_view project_type) { return lookup(classes, project_type); }
// Any case is accepted: "NeoForge" is lowered to "neoforge" and gives 6.
std::optional<int> mod_loader_type(std::string_view loader) { return lookup(loaders, base::to_lower(loader)); }
// An unknown or differently cased name falls back to 1, relevance, so a search URL always carries
// a sort field.
int sort_field(std::string_view sort) { return lookup(sort_fields, sort).value_or(1); }

// A number outside the table is shown as a mod.
std::string project_type_of_class(int id) {
  const auto found = std::ranges::find(classes, id, &std::pair<std::string_view, int>::second);
  return std::string(found == classes.end() ? "mod" : found->first);
}

// Sorts each tag by its text alone: "1.20.1", "NeoForge", "Client" and "Java 17" give the game
// version "1.20.1", the loader "neoforge" and the side "client", while "Java 17" is dropped, being
// no known name and not starting with a digit. Game versions keep their spelling; loaders and
// sides are lowered. Tags that are not an array give three empty lists.
GameVersionTags split_game_versions(const base::Json& tags) {
  GameVersionTags out;
  if (!tags.is_array()) return out;
  for (const auto& tag : tags) {
    if (!tag.is_string()) continue;
    const auto text = tag.get<std::string>();
    const auto lower = base::to_lower(text);
    if (lookup(loaders, lower))
      out.loaders.push_back(lower);
    else if (lower == "client" || lower == "server")
      out.sides.push_back(lower);
    else if (!text.empty() && text.front() >= '0' && text.front() <= '9')
      out.game_versions.push_back(text);
  }
  return out;
}

base::Result<ApiKeys> curseforge_api_keys() {
  const auto settings = config::load_launcher_settings();
  if (!settings) return base::fail(settings.error());
  // Both keys are trimmed before they are compared, so a key made only of blanks counts as absent
  // and stray spaces do not make equal keys look different.
  auto built_in = std::string(base::trim(config::service("curseforge_api_key")));
  auto own = std::string(base::trim(settings->curseforge_api_key));
  if (own.empty() && built_in.empty()) return base::fail(no_key_error());
  if (own.empty()) return ApiKeys{.first = std::move(built_in)};
  // Equal keys are reduced to one; otherwise a refusal would be followed by the same request with
  // the same key.
  if (built_in.empty() || built_in == own) return ApiKeys{.first = std::move(own)};
  return ApiKeys{.first = std::move(own), .second = std::move(built_in)};
}

std::optional<std::string> api_key() {
  auto keys = curseforge_api_keys();
  return keys ? std::optional(std::move(keys->first)) : std::nullopt;
}

// A key the player typed in may have expired or been revoked; the distributor's then answers instead.
base::Result<HttpResponse> curseforge_send(HttpRequest request, const ApiKeys& keys) {
  request.headers.emplace_back("Accept", "application/json");
  const auto send_with = [&](const std::string& key) {
    // The key goes onto a copy, so that the second try carries one x-api-key header and not the
    // first key's as well.
    auto keyed = request;
    keyed.headers.emplace_back("x-api-key", key);
    return api_client()->send(keyed);
  };
  auto response = TRY(send_with(keys.first));
  // Only a refusal leads to the second key. A 404 or 500 is returned as it came, and a request
  // that got no answer has already left through TRY above. After a second try, its answer is the
  // one returned, even if it is another refusal.
  if (refuses_key(response.status) && keys.second) response = TRY(send_with(*keys.second));
  return response;
}

base::Result<HttpResponse> curseforge_get(std::string_view path, const ApiKeys& keys) {
  return curseforge_send({.url = api(path)}, keys);
}

base::Json hit_from_mod(const base::Json& mod) {
  const auto id = base::id_text(mod.value("id", base::Json()));
  std::string author;
  // Only the first listed author is shown; a missing or empty list leaves the name empty.
  if (const auto authors = mod.find("authors"); authors != mod.end() && authors->is_array() && !authors->empty())
    author = base::text_at(authors->front(), "name");
  base::Json categories = base::Json::array();
  if (const auto found = mod.find("categories"); found != mod.end() && found->is_array())
    for (const auto& category : *found)
      if (const auto name = base::text_at(category, "name"); !name.empty()) categories.push_back(name);
  // Hits take the logo's thumbnail, while fetch_curseforge_project takes its full `url`.
  const auto logo = mod.value("logo", base::Json::object());
  // The same id is given under two names. A mod without `classId` is read as class 6 and so
  // becomes "mod".
  return {{"project_id", id},
          {"curseforge_id", id},
          {"source", "curseforge"},
          {"slug", base::text_at(mod, "slug")},
          {"title", base::text_at(mod, "name")},
          {"description", base::text_at(mod, "summary")},
          {"author", author},
          {"icon_url", base::text_at(logo, "thumbnailUrl")},
          {"downloads", mod.value("downloadCount", base::Json(0))},
          {"follows", mod.value("thumbsUpCount", base::Json(0))},
          {"categories", categories},
          {"project_type", project_type_of_class(static_cast<int>(base::integer_at(mod, "classId", 6)))},
          {"date_modified", mod.value("dateModified", base::Json(""))}};
}

base::Json version_from_file(const base::Json& file) {
  const auto tags = split_game_versions(file.value("gameVersions", base::Json::array()));
  base::Json files = base::Json::array();
  // The list holds exactly one file, marked primary. Its `url` is empty when the record has no
  // address; the address then has to come from fetch_curseforge_download_url.
  files.push_back({{"url", download_url(file).value_or("")},
                   {"filename", base::text_at(file, "fileName")},
                   {"primary", true},
                   {"size", file.value("fileLength", base::Json(0))}});
  // The display name serves as both the version's name and its number.
  const auto name = base::text_at(file, "displayName");
  return {{"id", base::id_text(file.value("id", base::Json()))},
          {"project_id", base::id_text(file.value("modId", base::Json()))},
          {"name", name},
          {"version_number", name},
          {"game_versions", tags.game_versions},
          {"loaders", tags.loaders},
          {"sides", tags.sides},
          {"date_published", file.value("fileDate", base::Json(""))},
          {"files", files}};
}

base::Result<base::Json> search(const SearchQuery& query) {
  // Checked before ask, which would turn a missing key into a failure; here it is an ordinary
  // answer whose `error` the caller can read.
  if (!api_key()) return base::Json{{"error", "curseforge_no_api_key"}};
  const auto url = search_url(query);
  const auto answer = TRY(ask({.url = url}));
  // A refusal also succeeds, with an empty page, while other error statuses fail.
  if (refuses_key(answer.status))
    return base::Json{{"hits", base::Json::array()}, {"total_hits", 0}, {"error", "curseforge_forbidden"}};
  if (!is_success(answer.status)) return base::fail(status_error(answer.status, url));
  base::Json hits = base::Json::array();
  if (const auto data = answer.value.find("data"); data != answer.value.end() && data->is_array())
    for (const auto& mod : *data) hits.push_back(hit_from_mod(mod));
  // The count of hits on this page is the fallback when the answer has no total. The result is
  // then capped: 25,000 found is reported as 10,000, and 300 stays 300.
  std::uint64_t total = hits.size();
  if (const auto pagination = answer.value.find("pagination"); pagination != answer.value.end())
    total = pagination->value("totalCount", total);
  return base::Json{{"hits", hits}, {"total_hits", std::min(total, total_cap)}};
}

base::Result<base::Json> mod(std::string_view mod_id) { return data_of(api("/v1/mods/" + encoded(mod_id))); }

base::Result<base::Json> mod_files(std::string_view mod_id) {
  // Asks for a single page of 50 and follows no further pages, which also bounds the list
  // versions_view builds.
  return data_of(api(fmt::format("/v1/mods/{}/files?pageSize=50", encoded(mod_id))));
}

base::Result<base::Json> fetch_curseforge_file(std::uint64_t project_id, std::uint64_t file_id) {
  auto data = TRY(file_data("файл", project_id, file_id, ""));
  if (!data) return base::fail(base::Error::custom("CurseForge: пустой ответ файла"));
  return std::move(*data);
}

base::Result<std::string> fetch_curseforge_download_url(std::uint64_t project_id, std::uint64_t file_id) {
  const auto data = TRY(file_data("download-url", project_id, file_id, "/download-url"));
  // Null, a non-string value and blank text all become the empty string, so the one check below
  // covers every way of getting no address.
  const auto url = data && data->is_string() ? std::string(base::trim(data->get_ref<const std::string&>())) : "";
  if (url.empty()) return base::fail(base::Error::custom("CurseForge: сервер не вернул ссылку скачивания"));
  return url;
}

base::Result<base::Json> fetch_curseforge_project(std::string_view project_id) {
  const auto keys = curseforge_api_keys();
  const auto number = decimal_id(project_id);
  // A null record is a success, not a failure, so callers have to look at the value too;
  // dependencies_with does so by testing for an empty title.
  if (!keys || !number) return base::Json();
  // The parsed number goes into the path, not the text given, so "+5" asks for /v1/mods/5.
  const auto response = TRY(curseforge_get(fmt::format("/v1/mods/{}", *number), *keys));
  if (!is_success(response.status)) return base::Json();
  const auto body = TRY(json_body(response));
  if (!body.is_object() || !body.contains("data")) return base::Json();
  const auto& found = body["data"];
  std::string description;
  // The description takes a second request. If that fails in any way, `body` stays empty and the
  // rest of the record is still returned.
  if (const auto answer = curseforge_get(fmt::format("/v1/mods/{}/description", *number), *keys);
      answer && is_success(answer->status))
    if (const auto text = json_body(*answer); text && text->is_object()) description = base::text_at(*text, "data");
  return base::Json{{"id", *number},
                    {"title", base::text_at(found, "name")},
                    {"icon_url", base::text_at(found.value("logo", base::Json::object()), "url")},
                    {"summary", base::text_at(found, "summary")},
                    {"body", description}};
}

base::Result<base::Json> project_view(std::string_view mod_id) {
  const auto found = TRY(mod(mod_id));
  // Kept as a result without TRY, so that a failure here costs only the `body` below and not the
  // whole view.
  const auto description = data_of(api(fmt::format("/v1/mods/{}/description", encoded(mod_id))));
  base::Json gallery = base::Json::array();
  if (const auto shots = found.find("screenshots"); shots != found.end() && shots->is_array())
    for (const auto& shot : *shots)
      gallery.push_back({{"url", base::text_at(shot, "url")}, {"title", base::text_at(shot, "title")}});
  // Read through the search converter, so the id, title, summary and icon match what the search
  // showed for the same mod.
  const auto hit = hit_from_mod(found);
  return base::Json{{"_source", "curseforge"},
                    {"id", hit["project_id"]},
                    {"project_id", hit["project_id"]},
                    {"title", hit["title"]},
                    {"summary", hit["description"]},
                    {"body", description && description->is_string() ? *description : base::Json("")},
                    {"gallery", gallery},
                    {"icon_url", hit["icon_url"]},
                    {"project_type", "mod"}};
}

base::Result<base::Json> versions_view(std::string_view mod_id) {
  const auto files = TRY(mod_files(mod_id));
  base::Json out = base::Json::array();
  // Files keep the order of the answer; `data` that is not an array gives an empty list.
  if (files.is_array())
    for (const auto& entry : files) out.push_back(version_from_file(entry));
  return out;
}

base::Result<base::Json> file_details(std::uint64_t mod_id, std::uint64_t file_id) {
  const auto found = TRY(fetch_curseforge_file(mod_id, file_id));
  // Left without TRY for the same reason as the description in project_view: without a changelog
  // the details still appear, with empty text in its place.
  const auto changelog = data_of(api(fmt::format("/v1/mods/{}/files/{}/changelog", mod_id, file_id)));
  const auto tags = split_game_versions(found.value("gameVersions", base::Json::array()));
  // The map of titles lives inside the lambda, which is why it is mutable. It is kept across the
  // three calls below and goes away with the lambda, so a mod that is both required and optional
  // is looked up once per view.
  auto dependencies = [&, titles = std::map<std::string, std::string>()](std::optional<int> relation) mutable {
    return dependencies_with(found, relation, titles);
  };
  return base::Json{{"_source", "curseforge"},
                    {"display_name", base::text_at(found, "displayName")},
                    {"file_name", base::text_at(found, "fileName")},
                    {"changelog_html", changelog && changelog->is_string() ? *changelog : base::Json("")},
                    {"game_versions", tags.game_versions},
                    {"required_dependencies", dependencies(required_relation)},
                    {"optional_dependencies", dependencies(optional_relation)},
                    {"other_dependencies", dependencies(std::nullopt)}};
}

base::Result<base::Json> match_curseforge_fingerprints(const std::vector<std::uint32_t>& fingerprints) {
  // Has the shape of a real answer, so callers look for `exactMatches` without a case for a
  // missing key or an error status.
  const base::Json none{{"exactMatches", base::Json::array()}};
  const auto keys = curseforge_api_keys();
  if (fingerprints.empty() || !keys) return none;
  // For fingerprints 11 and 22 the body is {"fingerprints":[11,22]}. The Accept and key headers
  // are added later by curseforge_send.
  HttpRequest request{.method = "POST",
                      .url = api(fmt::format("/v1/fingerprints/{}", minecraft_game_id)),
                      .headers = {{"Content-Type", "application/json"}},
                      .body = base::to_compact(base::Json{{"fingerprints", fingerprints}})};
  const auto response = TRY(curseforge_send(std::move(request), *keys));
  if (!is_success(response.status)) return none;
  const auto body = TRY(json_body(response));
  // An answer without `data` gives an empty object, with no `exactMatches` in it;
  // match_fingerprints then returns an empty array.
  return body.is_object() ? body.value("data", base::Json::object()) : base::Json::object();
}

base::Result<base::Json> match_fingerprints(const std::vector<std::uint32_t>& fingerprints) {
  const auto data = TRY(match_curseforge_fingerprints(fingerprints));
  base::Json out = base::Json::array();
  if (const auto matches = data.find("exactMatches"); matches != data.end() && matches->is_array())
    for (const auto& match : *matches) {
      const auto found = match.value("file", base::Json::object());
      // The fingerprint is taken from the matched file, not from the position in the request, so
      // callers pair matches with their files by this number. The mod's id comes from the match
      // itself, or from the file's `modId` when the match has none.
      out.push_back({{"fingerprint", found.value("fileFingerprint", base::Json(0))},
                     {"mod_id", base::id_text(match.value("id", found.value("modId", base::Json())))},
                     {"file", found}});
    }
  return out;
}

std::optional<std::string> download_url(const base::Json& file) {
  const auto url = base::text_at(file, "downloadUrl");
  return url.empty() ? std::nullopt : std::optional(url);
}

std::optional<std::string> sha1_of(const base::Json& file) {
  const auto hashes = file.find("hashes");
  if (hashes == file.end() || !hashes->is_array()) return std::nullopt;
  // Returns the first entry marked as SHA-1 that has a text value, passing over other algorithms:
  // with algo 2 listed before algo 1 and "AB12", the result is "ab12". Lower case lets it be
  // compared directly with a digest written in lower-case hex.
  for (const auto& hash : *hashes)
    if (const auto value = base::find_text(hash, "value"); value && base::integer_at(hash, "algo", 0) == sha1_algorithm)
      return base::to_lower(*value);
  return std::nullopt;
}

}  // namespace core::curseforge
