#include "core/api/fetch_json.hpp"

#include <fmt/format.h>

#include "base/charset.hpp"
#include "base/text.hpp"
#include "core/api/status.hpp"
#include "core/auth/redaction.hpp"

namespace core {

namespace {

constexpr std::size_t error_body_chars = 200;
constexpr std::size_t invalid_json_chars = 160;

// The charset parameter of a Content-Type value: `text/html; charset="windows-1251"` gives windows-1251.
std::string_view charset_parameter(std::string_view content_type) {
  for (const auto parameter : base::split(content_type, ';')) {
    const auto equals = parameter.find('=');
    if (equals == std::string_view::npos) continue;
    if (!base::iequals_ascii(base::trim(parameter.substr(0, equals)), "charset")) continue;
    auto value = base::trim(parameter.substr(equals + 1));
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    return value;
  }
  return {};
}

// The first `chars` characters of an answer quoted in an error, as service words: no character takes
// more than four bytes.
std::string quoted_beginning(std::string_view text, std::size_t chars) {
  return std::string(base::first_chars(auth::quoted_excerpt(text, 4 * chars), chars));
}

}  // namespace

std::string body_text(const HttpResponse& response) {
  const auto content_type = response.headers.find("content-type");
  const std::string_view charset =
      content_type == response.headers.end() ? std::string_view() : charset_parameter(content_type->second);
  return base::decode_to_utf8(response.body, charset);
}

base::Result<base::Json> fetch_json_labelled(std::string_view label, const HttpResponse& response) {
  const std::string decoded = body_text(response);
  const std::string_view text = base::trim(decoded);
  if (!is_success(response.status))
    return base::fail(base::Error::custom(fmt::format("{}: HTTP {} — {}", label, status_text(response.status),
                                                      quoted_beginning(text, error_body_chars))));
  if (text.empty())
    return base::fail(base::Error::custom(fmt::format("{}: пустой ответ ({})", label, response.final_url)));
  auto parsed = base::parse_json(text);
  if (!parsed)
    return base::fail(
        base::Error::custom(fmt::format("{}: невалидный JSON ({}) — начало ответа: {}", label, parsed.error().inner(),
                                        quoted_beginning(text, invalid_json_chars))));
  return std::move(parsed->value);
}

base::Result<base::Json> json_body(const HttpResponse& response) {
  auto parsed = base::parse_json(body_text(response));
  if (!parsed)
    return base::fail(base::Error::request(
        fmt::format("error decoding response body for url ({}): {}", response.final_url, parsed.error().inner())));
  return std::move(parsed->value);
}

base::Result<base::Json> get_json_labelled(std::string_view label, const HttpRequest& request) {
  const auto response = TRY(api_client()->send(request));
  return fetch_json_labelled(label, response);
}

}  // namespace core
