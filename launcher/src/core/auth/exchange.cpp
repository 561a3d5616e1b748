#include "core/auth/exchange.hpp"

#include <fmt/format.h>

#include "base/record.hpp"
#include "core/auth/endpoints.hpp"
#include "core/auth/oauth.hpp"
#include "core/auth/redaction.hpp"

namespace core::auth {

std::shared_ptr<HttpClient> sign_in_client() { return make_http_client(""); }

HttpRequest json_post(std::string url, const base::Json& body) {
  return {.method = "POST",
          .url = std::move(url),
          .headers = {{"Content-Type", "application/json"}, {"Accept", "application/json"}},
          .body = base::to_compact(body)};
}

HttpRequest form_post(std::string url, const std::vector<std::pair<std::string_view, std::string_view>>& fields) {
  return {.method = "POST",
          .url = std::move(url),
          .headers = {{"Content-Type", "application/x-www-form-urlencoded"}, {"Accept", "application/json"}},
          .body = form_body(fields)};
}

std::string json_complaint(const base::Error& error) {
  std::string text = error.inner();
  const auto last_read = text.find("; last read");
  if (last_read != std::string::npos) text.erase(last_read);
  // A reader quotes a value of the wrong type; a credential there is replaced like everywhere else.
  return without_secrets_text(text);
}

base::Result<JsonAnswer> send_for_json(HttpClient& client, const HttpRequest& request) {
  const auto response = TRY(client.send(request));
  auto parsed = base::parse_json(response.body);
  if (!parsed)
    return base::fail(base::Error::request(
        fmt::format("error decoding response body for url ({}): {}", request.url, json_complaint(parsed.error()))));
  return JsonAnswer{response.status, std::move(parsed->value)};
}

base::Result<config::DeviceCodeResponse> request_device_code(HttpClient& client, std::string_view client_id) {
  const auto url = address(microsoft_login, "/consumers/oauth2/v2.0/devicecode");
  const auto response = TRY(client.send(form_post(url, {{"client_id", client_id}, {"scope", microsoft_scope}})));
  auto record = base::parse_as<config::DeviceCodeResponse>(response.body);
  if (!record)
    return base::fail(base::Error::request(
        fmt::format("error decoding response body for url ({}): {}", url, json_complaint(record.error()))));
  return std::move(*record);
}

std::string oauth_refusal(std::string_view label, const base::Json& answer, SentSecrets sent) {
  const auto error = base::find_text(answer, "error").value_or("");
  const auto description = base::find_text(answer, "error_description").value_or(error);
  return service_words(fmt::format("{}: {} — {}", label, error, description), sent);
}

base::Result<base::Json> token_request(HttpClient& client,
                                       const std::vector<std::pair<std::string_view, std::string_view>>& fields) {
  const auto answer =
      TRY(send_for_json(client, form_post(address(microsoft_login, "/consumers/oauth2/v2.0/token"), fields)));
  return answer.body;
}

}  // namespace core::auth
