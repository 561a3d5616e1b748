// The application's pages come from the embedded files under the page scheme; local files reach
// the pages through the asset scheme. What each request is answered with is decided in view_rules.

#include <filesystem>

#include "host.hpp"
#include "webhost/view_rules.hpp"

namespace webhost::gtk {

namespace {

void fail_request(WebKitURISchemeRequest* request, std::string_view why) {
  GError* error = g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "%.*s", static_cast<int>(why.size()), why.data());
  webkit_uri_scheme_request_finish_error(request, error);
  g_error_free(error);
}

// Only the top frame of our own pages may read local files, so a remote page in any window gets nothing.
bool asked_by_own_page(GtkHost& host, WebKitURISchemeRequest* request) {
  auto* view = webkit_uri_scheme_request_get_web_view(request);
  for (const auto& label : host.window_labels())
    if (auto* window = host.find(label); window && window->view == view) return window->shows_own_page();
  return false;
}

GInputStream* text_body(const std::string& body, gint64& size) {
  auto* text = new std::string(body);
  size = static_cast<gint64>(text->size());
  auto* owned = g_bytes_new_with_free_func(
      text->data(), text->size(), [](gpointer t) { delete static_cast<std::string*>(t); }, text);
  auto* stream = g_memory_input_stream_new_from_bytes(owned);
  g_bytes_unref(owned);
  return stream;
}

FileFailure failure_of(const GError& error) {
  if (error.domain != G_IO_ERROR) return FileFailure::other;
  if (error.code == G_IO_ERROR_NOT_FOUND) return FileFailure::missing;
  if (error.code == G_IO_ERROR_PERMISSION_DENIED) return FileFailure::refused;
  return FileFailure::other;
}

// The local file's stream, or, when it cannot be opened, the answer that says why in the answer's place.
GInputStream* file_body(WebResponse& answer, gint64& size) {
  GFile* file = g_file_new_for_path(answer.file.c_str());
  GError* error = nullptr;
  GFileInputStream* stream = g_file_read(file, nullptr, &error);
  g_object_unref(file);
  if (!stream) {
    answer = unopened_file(error ? failure_of(*error) : FileFailure::other);
    if (error) g_error_free(error);
    return text_body(answer.body, size);
  }
  std::error_code unknown;
  const auto bytes = std::filesystem::file_size(answer.file, unknown);
  size = unknown ? -1 : static_cast<gint64>(bytes);
  return G_INPUT_STREAM(stream);
}

void serve(WebKitURISchemeRequest* request, gpointer data) {
  auto& host = *static_cast<GtkHost*>(data);
  auto answer =
      answer_request(host.config(), webkit_uri_scheme_request_get_uri(request), asked_by_own_page(host, request));
  if (!answer) return fail_request(request, "not ours");
  gint64 size = 0;
  auto* body = answer->file.empty() ? text_body(answer->body, size) : file_body(*answer, size);
  auto* response = webkit_uri_scheme_response_new(body, size);
  // A refusal is an answer with its status and headers, so that the page that asked can read it.
  webkit_uri_scheme_response_set_status(response, static_cast<guint>(answer->status), answer->reason.c_str());
  auto* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const auto& [name, value] : answer->headers) {
    if (name == "Content-Type")
      webkit_uri_scheme_response_set_content_type(response, value.c_str());
    else
      soup_message_headers_append(headers, name.c_str(), value.c_str());
  }
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(body);
}

}  // namespace

void register_schemes(WebKitWebContext* context, GtkHost& host) {
  const std::string pages(page_scheme), assets(asset_scheme);
  webkit_web_context_register_uri_scheme(context, pages.c_str(), serve, &host, nullptr);
  webkit_web_context_register_uri_scheme(context, assets.c_str(), serve, &host, nullptr);
  auto* security = webkit_web_context_get_security_manager(context);
  // Secure schemes are secure contexts: local storage, WebGL 2, the clipboard and media capture.
  webkit_security_manager_register_uri_scheme_as_secure(security, pages.c_str());
  webkit_security_manager_register_uri_scheme_as_secure(security, assets.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, pages.c_str());
  // The pages read pictures of the asset scheme with `crossOrigin`, which only a CORS-enabled scheme answers.
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, assets.c_str());
}

}  // namespace webhost::gtk
