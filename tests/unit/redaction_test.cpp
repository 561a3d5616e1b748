#include "core/auth/redaction.hpp"

#include <gtest/gtest.h>

#include "base/text.hpp"

namespace {

using core::auth::api_error_text;
using Json = base::Json;

constexpr std::string_view jwt = "eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxMjM0NTY3ODkwIn0.c2lnbmF0dXJl";

TEST(Redaction, NoCredentialSurvivesInValuesOrText) {
  const Json answer = {{"Token", "xsts-secret"},
                       {"DisplayClaims", {{"xui", {{{"uhs", "hash"}}}}}},
                       {"nested", {{"access_token", "at-secret"}, {"RefreshToken", "rt-secret"}}},
                       {"note", std::string("issued ") + std::string(jwt)},
                       {"code", "auth-code-secret"}};
  const std::string compact = base::to_compact(core::auth::without_secrets(answer));
  for (const std::string_view secret : {std::string_view("xsts-secret"), std::string_view("at-secret"),
                                        std::string_view("rt-secret"), std::string_view("auth-code-secret"), jwt})
    EXPECT_EQ(compact.find(secret), std::string::npos) << compact;
  EXPECT_NE(compact.find("hash"), std::string::npos) << "other members stay readable";

  const std::string texts[] = {
      R"({"accessToken": "at-secret", "clientToken":"ct-secret","selectedProfile":{"id":"1"}})",
      R"({"accessToken":"at-secret)",  // cut off inside the value
      "grant_type=refresh_token&refresh_token=rt-secret&client_id=abc",
      std::string("<html>") + std::string(jwt) + "</html>",
  };
  for (const auto& text : texts) {
    const auto cleaned = core::auth::without_secrets_text(text);
    for (const std::string_view secret :
         {std::string_view("at-secret"), std::string_view("ct-secret"), std::string_view("rt-secret"), jwt})
      EXPECT_EQ(cleaned.find(secret), std::string::npos) << cleaned;
  }
  EXPECT_NE(core::auth::without_secrets_text(texts[2]).find("client_id=abc"), std::string::npos);
}

// A refusal may quote what the request sent in any of its words, as sent or as the form carried it.
TEST(Redaction, ServiceWordsHideEverySecretTheRequestSent) {
  const std::string_view refresh = "M.C5_BAY.0.U.-Cs3!*$w";
  const std::string_view password = "пароль 1";
  const struct {
    std::string text;
    std::string_view secret;
  } cases[] = {
      {std::string("AADSTS70000: the value '") + std::string(refresh) + "' is not valid", refresh},
      {"refused: " + base::percent_encode(refresh), refresh},
      {std::string("Invalid credentials for ") + std::string(password), password},
  };
  for (const auto& [text, secret] : cases) {
    const auto shown = core::auth::service_words(text, {refresh, password});
    EXPECT_EQ(shown.find(secret), std::string::npos) << shown;
    EXPECT_EQ(shown.find(base::percent_encode(secret)), std::string::npos) << shown;
    EXPECT_NE(shown.find(core::auth::redacted), std::string::npos) << shown;
  }
  EXPECT_EQ(core::auth::service_words("Invalid credentials.", {password, ""}), "Invalid credentials.");
  EXPECT_EQ(api_error_text(Json{{"Message", std::string(refresh)}}, {refresh}), R"({"Message":"***"})");
}

TEST(Redaction, LongAnswersAreReadInOnePassWithoutExhaustingTheStack) {
  std::string page = "<!DOCTYPE html><html><body>";
  while (page.size() < 100'000) page += "<p>upstream connect error or disconnect/reset before headers</p>\n";
  const std::string plain(100'000, 'x');
  const std::string token_like = "{\"note\":\"eyJ" + std::string(100'000, 'A') + "." + std::string(100, 'b') + "\"}";
  const std::string long_secret = "{\"accessToken\":\"" + std::string(100'000, 's') + "\",\"id\":1}";
  EXPECT_EQ(core::auth::without_secrets_text(page), page);
  EXPECT_EQ(core::auth::without_secrets_text(plain), plain);
  EXPECT_EQ(core::auth::without_secrets_text(token_like), "{\"note\":\"***\"}");
  EXPECT_EQ(core::auth::without_secrets_text(long_secret), R"({"accessToken":"***","id":1})");
  EXPECT_EQ(core::auth::api_error_text({{"title", token_like}}), "{\"note\":\"***\"}");
}

TEST(Redaction, TextRulesKeepWhatIsNoSecret) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {R"({"code" : "abc", "name":"x"})", R"({"code" : "***", "name":"x"})"},
      {R"({"password":"a\"b","next":1})", R"({"password":"***","next":1})"},
      {R"({"token_type":"Bearer"})", R"({"token_type":"***"})"},
      {"?access_token=abc&x=1 id_token=def\"", "?access_token=***&x=1 id_token=***\""},
      {"xtoken=abc", "xtoken=***"},
      {"a=1&barcode=", "a=1&barcode=***"},
      {"mytokens=abc", "mytokens=abc"},
      {"eyJabc.defgh eyJabcd.efg", "eyJabc.defgh eyJabcd.efg"},
      {"(eyJabcd.efgh.) eyJeyJabcd.ijkl.mn", "(***) ***"},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(core::auth::without_secrets_text(text), expected) << text;
}

TEST(ApiErrorText, PrefersMessageMembersThenCompactJson) {
  EXPECT_EQ(api_error_text({{"errorMessage", nullptr}, {"title", "Forbidden"}}), "Forbidden");
  EXPECT_EQ(api_error_text({{"error", "invalid_grant"}, {"error_description", "x"}}), "invalid_grant");
  EXPECT_EQ(api_error_text({{"developerMessage", "dev"}, {"errorMessage", "msg"}}), "msg");
  EXPECT_EQ(api_error_text({{"XErr", 2148916233}, {"Message", ""}}), R"({"Message":"","XErr":2148916233})");
  EXPECT_EQ(api_error_text(Json::array({1, 2})), "[1,2]");
}

TEST(ApiErrorText, CutsAt240BytesOnACharacterBoundary) {
  const auto of_length = [](std::size_t bytes) { return Json(std::string(bytes - 2, 'a')); };  // quotes count
  EXPECT_EQ(api_error_text(of_length(240)).size(), 240u);
  EXPECT_EQ(api_error_text(of_length(241)), "\"" + std::string(239, 'a') + "…");
  // After the opening quote every "ж" takes two bytes, so byte 240 falls inside one; it is left out whole.
  std::string cyrillic_text;
  for (int i = 0; i < 150; ++i) cyrillic_text += "ж";
  const auto cyrillic = api_error_text(Json(cyrillic_text));
  EXPECT_TRUE(cyrillic.ends_with("ж…")) << cyrillic;
  EXPECT_EQ(cyrillic.size(), 239u + std::string_view("…").size());
}

}  // namespace
