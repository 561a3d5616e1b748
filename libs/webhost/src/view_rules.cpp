#include "webhost/view_rules.hpp"

#include <algorithm>

#include "base/paths.hpp"
#include "base/text.hpp"
#include "webhost/assets.hpp"
#include "webhost/bridge.hpp"

namespace webhost {

namespace {

WebResponse refusal(int status, std::string reason) {
  WebResponse out;
  out.status = status;
  out.reason = std::move(reason);
  out.headers = {{"Content-Type", "text/plain; charset=utf-8"}};
  return out;
}

// The part of an address after its origin, up to its query or fragment.
std::string_view path_after(std::string_view url, std::string_view origin) {
  url.remove_prefix(origin.size());
  return url.substr(0, url.find_first_of("?#"));
}

bool starts_with_origin(std::string_view url, std::string_view origin) {
  if (!url.starts_with(origin)) return false;
  const auto rest = url.substr(origin.size());
  return rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#';
}

WebResponse page_file(const AppConfig& config, std::string_view path) {
  const auto* file = config.assets ? config.assets->lookup(path, config.page_lookup) : nullptr;
  if (!file) return refusal(404, "Not Found");
  auto bytes = decompress(*file);
  if (!bytes) return refusal(500, "Internal Server Error");
  WebResponse out;
  const auto type = content_type(file->path);
  out.headers = {{"Content-Type", std::string(type)}, {"Cache-Control", "no-cache"}};
  if (type.starts_with("text/html"))
    out.headers.emplace_back("Content-Security-Policy",
                             policy_with_hashes(config.content_security_policy, config.assets->hashes_for(file->path)));
  out.body = std::move(*bytes);
  return out;
}

// The scope's globs are written with "/", whichever separator the system's paths use.
bool in_scope(const std::vector<std::string>& scope, std::string path) {
  std::ranges::replace(path, '\\', '/');
  return std::ranges::any_of(scope, [&](const std::string& pattern) { return glob_match(pattern, path); });
}

WebResponse local_file(const AppConfig& config, std::string_view encoded) {
  // The page percent-encodes the whole absolute path after the asset base; it is decoded exactly once.
  const auto path = base::percent_decode(encoded);
  const auto file = base::to_path(path);
  std::error_code error;
  if (path.find('\0') != std::string::npos || !file.is_absolute() || !in_scope(config.asset_scope, path) ||
      !std::filesystem::is_regular_file(file, error))
    return refusal(404, "Not Found");
  WebResponse out;
  out.headers = {{"Content-Type", std::string(content_type(path))}};
  out.file = file;
  return out;
}

// Our pages come from another origin than the files, and read pictures with `crossOrigin` to draw them
// on a canvas: every answer of the asset origin, a refusal too, names the pages' origin as its reader.
WebResponse readable_by_own_pages(WebResponse response) {
  response.headers.emplace_back("Access-Control-Allow-Origin", own_origin());
  response.headers.emplace_back("Vary", "Origin");
  return response;
}

WebResponse asset_answer(const AppConfig& config, std::string_view url, bool from_own_page) {
  // Only the top frame of our own pages may read local files: it alone knows the asset base with its
  // key, and the view must show one of our pages. A remote page, framed or not, gets nothing.
  const auto base = asset_base();
  if (!from_own_page || !url.starts_with(base)) return refusal(403, "Forbidden");
  return local_file(config, url.substr(base.size()));
}

}  // namespace

WebResponse unopened_file(FileFailure why) {
  switch (why) {
    case FileFailure::missing:
      return readable_by_own_pages(refusal(404, "Not Found"));
    case FileFailure::refused:
      return readable_by_own_pages(refusal(403, "Forbidden"));
    case FileFailure::other:
      break;
  }
  return readable_by_own_pages(refusal(500, "Internal Server Error"));
}

std::vector<std::string> answered_origins() { return {embedded_origin(), asset_origin()}; }

std::optional<WebResponse> answer_request(const AppConfig& config, std::string_view url, bool from_own_page) {
  if (starts_with_origin(url, embedded_origin())) return page_file(config, path_after(url, embedded_origin()));
  if (!starts_with_origin(url, asset_origin())) return std::nullopt;
  return readable_by_own_pages(asset_answer(config, url, from_own_page));
}

std::string header_block(const WebResponse& response) {
  std::string out;
  for (const auto& [name, value] : response.headers) {
    if (!out.empty()) out += "\r\n";
    out += name + ": " + value;
  }
  return out;
}

std::optional<std::string_view> accepted_message(std::string_view source_url, bool from_top_frame,
                                                 std::string_view message, std::string_view secret) {
  if (!from_top_frame || !is_own_page(source_url, own_origin())) return std::nullopt;
  return unseal(message, secret);
}

Navigation top_frame_navigation(std::string_view url, bool stays_on_own_pages) {
  // about:blank is where every view starts, before its first page.
  if (url == "about:blank") return Navigation::allow;
  return is_own_page(url, own_origin()) == stays_on_own_pages ? Navigation::allow : Navigation::refuse;
}

bool permission_allowed(PagePermission permission, bool shows_own_page) {
  switch (permission) {
    case PagePermission::microphone:
    case PagePermission::camera:
    case PagePermission::clipboard_read:
      return shows_own_page;
    case PagePermission::notifications:
    case PagePermission::geolocation:
    case PagePermission::other:
      return false;
  }
  return false;
}

std::filesystem::path view_data_folder(const std::filesystem::path& local_data, std::string_view identifier) {
  return local_data / base::to_path(identifier) / "browser-view";
}

Json dropped_files_payload(const std::vector<std::filesystem::path>& paths, int x, int y) {
  Json list = Json::array();
  for (const auto& path : paths) list.push_back(base::to_text(path));
  return {{"paths", std::move(list)}, {"position", {{"x", x}, {"y", y}}}};
}

}  // namespace webhost
