#pragma once
// Modrinth's API: search, projects, versions and the lookups by file hash.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.hpp"
#include "base/result.hpp"
#include "core/api/client.hpp"
#include "core/modrinth/search.hpp"

namespace core::modrinth {

// One facet group for each of project type, game version, loader and category; empty ones are left out.
base::Json search_facets(const SearchQuery& query);
// The search index Modrinth sorts by. Popularity and rating read as follows; name and author are
// sorted here, on the page of relevance hits.
std::string_view search_index(std::string_view sort);
// Name and author order the page locally, and a descending sort then reverses it.
void order_page(std::vector<base::Json>& hits, std::string_view sort, bool descending);

base::Result<base::Json> search(const SearchQuery& query);

// Answers as received, whatever their status.
base::Result<base::Json> project(std::string_view id);
base::Result<base::Json> project_versions(std::string_view id);
base::Result<base::Json> version(std::string_view id);

// These refuse an error status: an install or an update check must not read one as an answer.
base::Result<base::Json> checked_version(std::string_view id);
// A version the user asked for by hand: an error status fails with Custom "Modrinth версия: HTTP 404 Not Found".
base::Result<base::Json> version_telling_status(std::string_view id);
base::Result<base::Json> checked_project(std::string_view id);
base::Result<base::Json> checked_project_versions(std::string_view id);
// The project's versions for one game version and loader, newest first.
base::Result<base::Json> versions_for(std::string_view project_id, std::string_view game_version,
                                      std::string_view loader);
// Versions keyed by the SHA-1 of one of their files.
base::Result<base::Json> versions_by_sha1(const std::vector<std::string>& hashes);
// The same, whatever the status: an error answer names no digest. Fails when there is no answer or
// it is not a JSON object.
base::Result<base::Json> version_files(const std::vector<std::string>& hashes);
// The version holding a file with this SHA-1, or nullopt. An answer that names no project but a
// version by id is followed to that version.
std::optional<base::Json> version_by_sha1(std::string_view hash);
// The newest version for each SHA-1 that fits the loader and game version. An error status fails
// rather than read as all up to date; so does, with Request, an answer that is not JSON.
base::Result<base::Json> update_lookup(const std::vector<std::string>& hashes, std::string_view loader,
                                       std::string_view game_version);

// A version with what the project page shows of it, its dependencies with their projects' titles.
base::Result<base::Json> version_details(std::string_view id);

// The look-up of versions by SHA-1 as it was answered, whatever its status: a failure only when no
// answer could be had.
base::Result<HttpResponse> versions_by_sha1_response(const std::vector<std::string>& hashes);

}  // namespace core::modrinth
