#pragma once
// The pieces of the browser sign-in that need no network: the PKCE pair, the address of the sign-in
// page, and reading the browser's return to the loopback listener.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.hpp"
#include "base/text.hpp"

namespace core::auth {

// 64 lower-case hexadecimal digits from two random UUIDs.
std::string pkce_code_verifier();
// SHA-256 of the verifier in URL-safe base64 without padding (the S256 method).
std::string pkce_code_challenge(std::string_view verifier);
// A value the sign-in page hands back unchanged, so that only the browser we sent can finish the sign-in.
std::string oauth_state();

std::string loopback_redirect_uri(std::uint16_t port);

struct AuthorizeRequest {
  std::string client_id;
  std::string redirect_uri;
  std::string code_challenge;
  std::string state;
};
std::string ms_authorize_url(const AuthorizeRequest& request);

enum class RedirectKind {
  code,   // our callback, with its authorization code
  stray,  // any other request: another path, another or no state, not HTTP at all
};
struct Redirect {
  RedirectKind kind = RedirectKind::stray;
  std::string code;
};

// Reads the first line of a request to the listener. A refusal by the identity platform, or our
// callback without a usable code, is an error; anything that is not our callback is stray.
base::Result<Redirect> parse_oauth_redirect(std::string_view request_line, std::string_view expected_state);

using base::percent_decode;

// An application/x-www-form-urlencoded body, fields in the given order.
std::string form_body(const std::vector<std::pair<std::string_view, std::string_view>>& fields);

}  // namespace core::auth
