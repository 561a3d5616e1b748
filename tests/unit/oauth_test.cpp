#include "core/auth/oauth.hpp"

#include <gtest/gtest.h>

namespace {

using core::auth::parse_oauth_redirect;
using core::auth::RedirectKind;

TEST(Pkce, VerifierIsTwoRandomUuidsOfHexDigits) {
  const auto first = core::auth::pkce_code_verifier();
  ASSERT_EQ(first.size(), 64u);
  EXPECT_EQ(first.find_first_not_of("0123456789abcdef"), std::string::npos);
  for (const std::size_t version : {12u, 44u}) EXPECT_EQ(first[version], '4');
  for (const std::size_t variant : {16u, 48u}) EXPECT_NE(std::string("89ab").find(first[variant]), std::string::npos);
  EXPECT_NE(first, core::auth::pkce_code_verifier());
}

TEST(Pkce, ChallengeIsTheS256Transform) {
  // The example pair of RFC 7636, appendix B.
  EXPECT_EQ(core::auth::pkce_code_challenge("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"),
            "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
  const auto challenge = core::auth::pkce_code_challenge(core::auth::pkce_code_verifier());
  EXPECT_EQ(challenge.size(), 43u);
  EXPECT_EQ(challenge.find_first_of("+/="), std::string::npos);
}

TEST(AuthorizeAddress, EncodesRedirectAndScopeAndCarriesState) {
  const auto url = core::auth::ms_authorize_url({.client_id = "00000000-1111-2222-3333-444444444444",
                                                 .redirect_uri = core::auth::loopback_redirect_uri(51234),
                                                 .code_challenge = "abc-_",
                                                 .state = "s1"});
  EXPECT_TRUE(
      url.starts_with("https://login.microsoftonline.com/consumers/oauth2/v2.0/authorize?client_id="
                      "00000000-1111-2222-3333-444444444444&response_type=code&"))
      << url;
  EXPECT_NE(url.find("&redirect_uri=http%3A%2F%2F127.0.0.1%3A51234%2Fcallback&"), std::string::npos) << url;
  EXPECT_NE(url.find("&scope=XboxLive.signin%20offline_access&"), std::string::npos) << url;
  EXPECT_NE(url.find("&code_challenge=abc-_&code_challenge_method=S256&"), std::string::npos) << url;
  EXPECT_NE(url.find("&state=s1&"), std::string::npos) << url;
  EXPECT_TRUE(url.ends_with("&prompt=select_account")) << url;
}

struct RedirectCase {
  std::string_view line;
  std::string_view code;   // when the line gives a code
  std::string_view error;  // when it fails; both empty: the request is not our callback
};

TEST(Redirect, ReadsOnlyOurCallback) {
  const RedirectCase cases[] = {
      {"GET /callback?code=abc&state=S HTTP/1.1", "abc", ""},
      {"GET /callback?state=S&code=a%20b+c HTTP/1.1", "a b+c", ""},
      {"GET /callback?code=%zz%4&state=S HTTP/1.1", "%zz%4", ""},
      {"GET /callback?code=ab=cd&state=S HTTP/1.1", "ab", ""},
      {"GET /callback?code&state=S HTTP/1.1", "", ""},
      {"GET /callback?code=first&error=later&state=S HTTP/1.1", "first", ""},
      {"  POST\t/callback?state=S&code=x   HTTP/1.1", "x", ""},
      {"GET /callback?error=access_denied&error_description=No&state=S HTTP/1.1", "", "Microsoft OAuth: access_denied"},
      {"GET /callback?state=S&error=a%20b&code=x HTTP/1.1", "", "Microsoft OAuth: a b"},
      {"GET /callback?Code=x&state=S HTTP/1.1", "", "В ответе нет authorization code"},
      {"GET /callback?state=S?code=x HTTP/1.1", "", "В ответе нет authorization code"},
      {"GET /callback?code=%FF&state=S HTTP/1.1", "", "code decode"},
      // Stray requests: not HTTP, another path, no query, no state or a wrong one.
      {"", "", ""},
      {"GET", "", ""},
      {"GET /favicon.ico HTTP/1.1", "", ""},
      {"GET /callback HTTP/1.1", "", ""},
      {"GET /other?code=x&state=S HTTP/1.1", "", ""},
      {"GET /callback?code=x HTTP/1.1", "", ""},
      {"GET /callback?code=x&state=T HTTP/1.1", "", ""},
      {"GET /callback?error=access_denied&state=SS HTTP/1.1", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const auto redirect = parse_oauth_redirect(c.line, "S");
    if (!c.error.empty()) {
      ASSERT_FALSE(redirect);
      EXPECT_EQ(redirect.error().display(), "Custom: " + std::string(c.error));
      continue;
    }
    ASSERT_TRUE(redirect) << redirect.error().display();
    const bool ours = !c.code.empty() || c.line.find("code&") != std::string_view::npos;
    EXPECT_EQ(redirect->kind, ours ? RedirectKind::code : RedirectKind::stray);
    EXPECT_EQ(redirect->code, c.code);
  }
}

TEST(FormBody, EncodesEveryReservedByte) {
  EXPECT_EQ(core::auth::form_body({{"scope", "a b"}, {"redirect_uri", "http://x/y?z=1&w"}}),
            "scope=a%20b&redirect_uri=http%3A%2F%2Fx%2Fy%3Fz%3D1%26w");
}

}  // namespace
