#include "core/api/json_request.hpp"

#include "core/api/fetch_json.hpp"
#include "core/api/status.hpp"

namespace core {

namespace {

base::Result<base::Json> send_json(std::string_view label, const HttpRequest& request, ErrorStatus on_error) {
  if (on_error == ErrorStatus::passed_on) return get_json_labelled(label, request);
  const auto response = TRY(send_checked(request));
  return fetch_json_labelled(label, response);
}

}  // namespace

base::Result<HttpResponse> send_checked(const HttpRequest& request) {
  auto response = TRY(api_client()->send(request));
  if (is_error(response.status)) return base::fail(status_error(response.status, request.url));
  return response;
}

base::Result<base::Json> get_json(std::string_view label, std::string url, ErrorStatus on_error,
                                  std::vector<std::pair<std::string, std::string>> headers) {
  HttpRequest request{.url = std::move(url), .headers = std::move(headers)};
  request.headers.emplace_back("Accept", "application/json");
  return send_json(label, request, on_error);
}

base::Result<base::Json> post_json(std::string_view label, std::string url, const base::Json& body,
                                   ErrorStatus on_error, std::vector<std::pair<std::string, std::string>> headers) {
  HttpRequest request{
      .method = "POST", .url = std::move(url), .headers = std::move(headers), .body = base::to_compact(body)};
  request.headers.emplace_back("Content-Type", "application/json");
  request.headers.emplace_back("Accept", "application/json");
  return send_json(label, request, on_error);
}

}  // namespace core
