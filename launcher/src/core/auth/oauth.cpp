#include "core/auth/oauth.hpp"

#include <fmt/format.h>

#include "base/text.hpp"
#include "core/auth/endpoints.hpp"
#include "core/auth/redaction.hpp"
#include "platform/digest.hpp"

namespace core::auth {

namespace {

std::string uuid_digits() { return base::replace_all(platform::random_uuid(), "-", ""); }

std::string url_safe_base64(std::string_view bytes) {
  std::string text = base::base64_encode(bytes);
  while (text.ends_with('=')) text.pop_back();
  for (char& c : text) {
    if (c == '+') c = '-';
    if (c == '/') c = '_';
  }
  return text;
}

// The request line's pieces, split at runs of Unicode white space.
std::vector<std::string_view> words(std::string_view line) {
  std::vector<std::string_view> out;
  std::size_t offset = 0;
  std::size_t start = std::string_view::npos;
  while (offset < line.size()) {
    const std::size_t here = offset;
    const char32_t c = base::next_code_point(line, offset);
    if (base::is_unicode_space(c)) {
      if (start != std::string_view::npos) out.push_back(line.substr(start, here - start));
      start = std::string_view::npos;
    } else if (start == std::string_view::npos) {
      start = here;
    }
  }
  if (start != std::string_view::npos) out.push_back(line.substr(start));
  return out;
}

struct QueryPair {
  std::string_view key;
  std::string_view value;
};

QueryPair split_pair(std::string_view pair) {
  const auto equals = pair.find('=');
  if (equals == std::string_view::npos) return {pair, {}};
  std::string_view value = pair.substr(equals + 1);
  return {pair.substr(0, equals), value.substr(0, value.find('='))};
}

}  // namespace

std::string pkce_code_verifier() { return (uuid_digits() + uuid_digits()).substr(0, 64); }

std::string pkce_code_challenge(std::string_view verifier) {
  return url_safe_base64(platform::digest_raw(platform::DigestKind::sha256, verifier));
}

std::string oauth_state() { return uuid_digits(); }

std::string loopback_redirect_uri(std::uint16_t port) { return fmt::format("http://127.0.0.1:{}/callback", port); }

std::string ms_authorize_url(const AuthorizeRequest& request) {
  return fmt::format(
      "{}?client_id={}&response_type=code&redirect_uri={}&scope={}&code_challenge={}&code_challenge_method=S256"
      "&state={}&prompt=select_account",
      address(microsoft_login, "/consumers/oauth2/v2.0/authorize"), base::percent_encode(request.client_id),
      base::percent_encode(request.redirect_uri), base::percent_encode(microsoft_scope), request.code_challenge,
      base::percent_encode(request.state));
}

base::Result<Redirect> parse_oauth_redirect(std::string_view request_line, std::string_view expected_state) {
  const auto pieces = words(request_line);
  if (pieces.size() < 2) return Redirect{};
  const std::string_view target = pieces[1];
  const auto question = target.find('?');
  if (question == std::string_view::npos || target.substr(0, question) != "/callback") return Redirect{};
  std::string_view query = target.substr(question + 1);
  query = query.substr(0, query.find('?'));

  std::optional<QueryPair> decisive;
  std::optional<std::string> state;
  for (const auto pair_text : base::split(query, '&')) {
    const auto pair = split_pair(pair_text);
    if (pair.key == "state" && !state) state = percent_decode(pair.value);
    if ((pair.key == "code" || pair.key == "error") && !decisive) decisive = pair;
  }
  // Only the browser we sent knows the state; a request without it did not come from our sign-in page.
  if (!state || *state != expected_state) return Redirect{};

  if (!decisive) return base::fail(base::Error::custom("В ответе нет authorization code"));
  std::string value = percent_decode(decisive->value);
  if (decisive->key == "error") {
    if (!base::is_valid_utf8(value)) value = std::string(decisive->value);
    return base::fail(base::Error::custom(service_words(fmt::format("Microsoft OAuth: {}", value))));
  }
  if (!base::is_valid_utf8(value)) return base::fail(base::Error::custom("code decode"));
  return Redirect{RedirectKind::code, std::move(value)};
}

std::string form_body(const std::vector<std::pair<std::string_view, std::string_view>>& fields) {
  std::string out;
  for (const auto& [name, value] : fields) {
    if (!out.empty()) out += '&';
    out += base::percent_encode(name) + '=' + base::percent_encode(value);
  }
  return out;
}

}  // namespace core::auth
