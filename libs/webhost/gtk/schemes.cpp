// The application's pages come from the embedded files under the page scheme; local files reach
// the pages through the asset scheme.

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include <fmt/format.h>

#include "base/paths.hpp"
#include "host.hpp"

namespace webhost::gtk {

namespace {

void fail_request(WebKitURISchemeRequest* request, std::string_view why) {
  GError* error = g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "%.*s", static_cast<int>(why.size()), why.data());
  webkit_uri_scheme_request_finish_error(request, error);
  g_error_free(error);
}

void respond(WebKitURISchemeRequest* request, GInputStream* body, gint64 size, std::string_view type,
             const std::string* policy) {
  auto* response = webkit_uri_scheme_response_new(body, size);
  webkit_uri_scheme_response_set_content_type(response, std::string(type).c_str());
  auto* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  if (policy) soup_message_headers_append(headers, "Content-Security-Policy", policy->c_str());
  soup_message_headers_append(headers, "Cache-Control", "no-cache");
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
}

// Only the top frame of our own pages may read local files, so a remote page in any window gets nothing.
bool asked_by_own_page(GtkHost& host, WebKitURISchemeRequest* request) {
  auto* view = webkit_uri_scheme_request_get_web_view(request);
  for (const auto& label : host.window_labels())
    if (auto* window = host.find(label); window && window->view == view) return window->shows_own_page();
  return false;
}

void serve_page(WebKitURISchemeRequest* request, gpointer data) {
  auto& host = *static_cast<GtkHost*>(data);
  const auto& assets = *host.config().assets;
  const auto* file = assets.lookup(webkit_uri_scheme_request_get_path(request));
  if (!file) return fail_request(request, "the application has no pages");
  auto bytes = decompress(*file);
  if (!bytes) return fail_request(request, bytes.error().inner());
  const auto type = content_type(file->path);
  std::string policy;
  if (type.starts_with("text/html"))
    policy = policy_with_hashes(host.config().content_security_policy, assets.hashes_for(file->path));
  auto* text = new std::string(std::move(*bytes));
  const auto size = static_cast<gint64>(text->size());
  auto* owned = g_bytes_new_with_free_func(
      text->data(), text->size(), [](gpointer t) { delete static_cast<std::string*>(t); }, text);
  auto* body = g_memory_input_stream_new_from_bytes(owned);
  g_bytes_unref(owned);
  respond(request, body, size, type, policy.empty() ? nullptr : &policy);
  g_object_unref(body);
}

// "*" of our glob spans folders, so "**/*" reads as it does elsewhere: every file of every folder.
bool in_scope(const std::vector<std::string>& scope, const std::string& path) {
  return std::ranges::any_of(scope, [&](const std::string& pattern) { return glob_match(pattern, path); });
}

void serve_asset(WebKitURISchemeRequest* request, gpointer data) {
  auto& host = *static_cast<GtkHost*>(data);
  if (!asked_by_own_page(host, request)) return fail_request(request, "local files are for the application's pages");
  // The page percent-encodes the whole absolute path after the asset base; it is decoded exactly once.
  std::string_view raw = webkit_uri_scheme_request_get_uri(request);
  const auto base = asset_base();
  if (!raw.starts_with(base)) return fail_request(request, "not a file address");
  raw.remove_prefix(base.size());
  raw = raw.substr(0, raw.find_first_of("?#"));
  char* decoded = g_uri_unescape_string(std::string(raw).c_str(), nullptr);
  if (!decoded) return fail_request(request, "not a file address");
  const std::string path = decoded;
  g_free(decoded);
  const auto file_path = base::to_path(path);
  std::error_code error;
  if (!file_path.is_absolute() || !in_scope(host.config().asset_scope, path) ||
      !std::filesystem::is_regular_file(file_path, error))
    return fail_request(request, "no such file");
  GFile* file = g_file_new_for_path(file_path.c_str());
  GError* failure = nullptr;
  GFileInputStream* stream = g_file_read(file, nullptr, &failure);
  g_object_unref(file);
  if (!stream) {
    fail_request(request, failure ? failure->message : "unreadable file");
    g_clear_error(&failure);
    return;
  }
  const auto size = std::filesystem::file_size(file_path, error);
  respond(request, G_INPUT_STREAM(stream), error ? -1 : static_cast<gint64>(size), content_type(path), nullptr);
  g_object_unref(stream);
}

}  // namespace

void register_schemes(WebKitWebContext* context, GtkHost& host) {
  const std::string pages(page_scheme), assets(asset_scheme);
  webkit_web_context_register_uri_scheme(context, pages.c_str(), serve_page, &host, nullptr);
  webkit_web_context_register_uri_scheme(context, assets.c_str(), serve_asset, &host, nullptr);
  auto* security = webkit_web_context_get_security_manager(context);
  // Secure schemes are secure contexts: local storage, WebGL 2, the clipboard and media capture.
  webkit_security_manager_register_uri_scheme_as_secure(security, pages.c_str());
  webkit_security_manager_register_uri_scheme_as_secure(security, assets.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, pages.c_str());
}

}  // namespace webhost::gtk
