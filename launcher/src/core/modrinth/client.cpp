#include "core/modrinth/client.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "base/text.hpp"
#include "config/services.hpp"
#include "core/api/fetch_json.hpp"
#include "core/api/json_request.hpp"
#include "core/api/status.hpp"
#include "core/instance/orderings.hpp"

namespace core::modrinth {

namespace {

constexpr std::string_view label = "Modrinth";

std::string api(std::string_view path) { return config::service("modrinth_api") + std::string(path); }

std::string id_path(std::string_view format_before, std::string_view id, std::string_view after = "") {
  return api(fmt::format("{}{}{}", format_before, base::percent_encode(id), after));
}

std::string query_value(std::string_view text) { return base::percent_encode(text); }

// The dependencies of one type, each with its project's title when the project answers.
base::Json dependencies_of_type(const base::Json& version, std::string_view type) {
  base::Json out = base::Json::array();
  const auto found = version.find("dependencies");
  if (found == version.end() || !found->is_array()) return out;
  for (const auto& dependency : *found) {
    if (!dependency.is_object() || base::text_at(dependency, "dependency_type") != type) continue;
    auto entry = dependency;
    const auto project_id = base::text_at(dependency, "project_id");
    std::string title = project_id;
    if (!project_id.empty())
      if (const auto answer = checked_project(project_id); answer && answer->is_object())
        title = base::text_at(*answer, "title");
    entry["title"] = title;
    out.push_back(std::move(entry));
  }
  return out;
}

}  // namespace

base::Json search_facets(const SearchQuery& query) {
  base::Json facets = base::Json::array();
  auto group = [&](std::string_view key, std::string_view value) {
    if (!value.empty()) facets.push_back(base::Json::array({fmt::format("{}:{}", key, value)}));
  };
  group("project_type", query.project_type);
  group("versions", query.game_version);
  group("categories", query.loader);
  for (const auto& category : query.categories) group("categories", category);
  return facets;
}

std::string_view search_index(std::string_view sort) {
  if (sort == "downloads") return "downloads";
  if (sort == "popularity" || sort == "rating" || sort == "follows") return "follows";
  if (sort == "newest") return "newest";
  if (sort == "updated") return "updated";
  return "relevance";
}

void order_page(std::vector<base::Json>& hits, std::string_view sort, bool descending) {
  if (sort == "name")
    sort_hits_by_title(hits);
  else if (sort == "author")
    sort_hits_by_author(hits);
  else
    return;
  if (descending) std::ranges::reverse(hits);
}

base::Result<base::Json> search(const SearchQuery& query) {
  const auto url = api(fmt::format("/v2/search?query={}&facets={}&index={}&offset={}&limit={}",
                                   query_value(query.query), query_value(base::to_compact(search_facets(query))),
                                   search_index(query.sort), query.page * search_page_size, search_page_size));
  auto answer = TRY(get_json(label, url, ErrorStatus::refused));
  if (auto hits = answer.find("hits"); hits != answer.end() && hits->is_array()) {
    auto page = hits->get<std::vector<base::Json>>();
    order_page(page, query.sort, query.descending);
    *hits = std::move(page);
  }
  return answer;
}

base::Result<base::Json> project(std::string_view id) {
  return get_json(label, id_path("/v2/project/", id), ErrorStatus::passed_on);
}

base::Result<base::Json> project_versions(std::string_view id) {
  return get_json(label, id_path("/v2/project/", id, "/version"), ErrorStatus::passed_on);
}

base::Result<base::Json> version(std::string_view id) {
  return get_json(label, id_path("/v2/version/", id), ErrorStatus::passed_on);
}

base::Result<base::Json> checked_version(std::string_view id) {
  return get_json(label, id_path("/v2/version/", id), ErrorStatus::refused);
}

base::Result<base::Json> version_telling_status(std::string_view id) {
  const auto response = TRY(api_client()->send({.url = id_path("/v2/version/", id)}));
  if (!is_success(response.status))
    return base::fail(base::Error::custom(fmt::format("Modrinth версия: HTTP {}", status_text(response.status))));
  return fetch_json_labelled(label, response);
}

base::Result<base::Json> checked_project(std::string_view id) {
  return get_json(label, id_path("/v2/project/", id), ErrorStatus::refused);
}

base::Result<base::Json> checked_project_versions(std::string_view id) {
  return get_json(label, id_path("/v2/project/", id, "/version"), ErrorStatus::refused);
}

base::Result<base::Json> versions_for(std::string_view project_id, std::string_view game_version,
                                      std::string_view loader) {
  const auto filter = fmt::format("?game_versions={}&loaders={}",
                                  query_value(base::to_compact(base::Json::array({std::string(game_version)}))),
                                  query_value(base::to_compact(base::Json::array({std::string(loader)}))));
  return get_json(label, id_path("/v2/project/", project_id, "/version" + filter), ErrorStatus::refused);
}

base::Result<base::Json> versions_by_sha1(const std::vector<std::string>& hashes) {
  return post_json(label, api("/v2/version_files"), {{"hashes", hashes}, {"algorithm", "sha1"}}, ErrorStatus::refused);
}

base::Result<base::Json> version_files(const std::vector<std::string>& hashes) {
  const auto response =
      TRY(api_client()->send({.method = "POST",
                              .url = api("/v2/version_files"),
                              .headers = {{"Content-Type", "application/json"}},
                              .body = base::to_compact(base::Json{{"hashes", hashes}, {"algorithm", "sha1"}})}));
  auto answer = TRY(json_body(response));
  if (!answer.is_object()) return base::fail(base::Error::request("Modrinth: ответ на поиск по хэшам не объект"));
  return answer;
}

std::optional<base::Json> version_by_sha1(std::string_view hash) {
  const auto first = api_client()->send({.url = id_path("/v2/version_file/", hash, "?algorithm=sha1")});
  if (!first || !is_success(first->status)) return std::nullopt;
  auto found = json_body(*first);
  if (!found) return std::nullopt;
  if (!base::text_at(*found, "project_id").empty()) return std::move(*found);
  const auto version_id = base::text_at(*found, "version");
  if (version_id.empty()) return std::move(*found);
  const auto second = api_client()->send({.url = id_path("/v2/version/", version_id)});
  if (!second) return std::nullopt;
  auto version = json_body(*second);
  if (!version) return std::nullopt;
  if (!is_success(second->status)) return std::move(*found);
  return std::move(*version);
}

base::Result<base::Json> update_lookup(const std::vector<std::string>& hashes, std::string_view loader,
                                       std::string_view game_version) {
  const base::Json body = {{"hashes", hashes},
                           {"algorithm", "sha1"},
                           {"loaders", base::Json::array({std::string(loader)})},
                           {"game_versions", base::Json::array({std::string(game_version)})}};
  const auto response = TRY(send_checked({.method = "POST",
                                          .url = api("/v2/version_files/update"),
                                          .headers = {{"Content-Type", "application/json"}},
                                          .body = base::to_compact(body)}));
  return json_body(response);
}

base::Result<base::Json> version_details(std::string_view id) {
  const auto answer = TRY(checked_version(id));
  if (!answer.is_object()) return base::fail(base::Error::custom("Modrinth: версия не найдена"));
  auto member = [&](std::string_view key) { return answer.value(key, base::Json()); };
  return base::Json{{"_source", "modrinth"},
                    {"version_number", member("version_number")},
                    {"name", member("name")},
                    {"changelog", member("changelog")},
                    {"game_versions", member("game_versions")},
                    {"loaders", member("loaders")},
                    {"required_dependencies", dependencies_of_type(answer, "required")},
                    {"optional_dependencies", dependencies_of_type(answer, "optional")},
                    {"files", member("files")}};
}

base::Result<HttpResponse> versions_by_sha1_response(const std::vector<std::string>& hashes) {
  auto response = api_client()->send({.method = "POST",
                                      .url = api("/v2/version_files"),
                                      .headers = {{"Content-Type", "application/json"}, {"Accept", "application/json"}},
                                      .body = base::to_compact(base::Json{{"hashes", hashes}, {"algorithm", "sha1"}})});
  if (!response) return base::fail(std::move(response).error().error);
  return std::move(*response);
}

}  // namespace core::modrinth
