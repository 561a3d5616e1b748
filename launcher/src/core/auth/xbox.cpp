#include "core/auth/xbox.hpp"

#include <fmt/format.h>

#include "core/auth/endpoints.hpp"
#include "core/auth/exchange.hpp"
#include "core/auth/redaction.hpp"

namespace core::auth {

namespace {

base::Error failure(std::string text) { return base::Error::custom(std::move(text)); }

struct XboxUser {
  std::string token;
  std::string user_hash;
};

base::Result<XboxUser> authenticate_user(HttpClient& client, const std::string& microsoft_access_token) {
  const base::Json body = {{"Properties",
                            {{"AuthMethod", "RPS"},
                             {"RpsTicket", "d=" + microsoft_access_token},
                             {"SiteName", std::string(xbox_site_name)}}},
                           {"RelyingParty", std::string(xbox_relying_party)},
                           {"TokenType", "JWT"}};
  const auto answer = TRY(send_for_json(client, json_post(address(xbox_user_auth, "/user/authenticate"), body)));
  const auto token = base::find_text(answer.body, "Token");
  if (!token)
    return base::fail(
        failure(fmt::format("Xbox Live: нет токена — {}", api_error_text(answer.body, {microsoft_access_token}))));
  const auto claims = answer.body.find("DisplayClaims");
  if (claims == answer.body.end() || !claims->is_object()) return base::fail(failure("Xbox Live: нет uhs"));
  const auto users = claims->find("xui");
  if (users == claims->end() || !users->is_array() || users->empty()) return base::fail(failure("Xbox Live: нет uhs"));
  const auto hash = base::find_text(users->front(), "uhs");
  if (!hash) return base::fail(failure("Xbox Live: нет uhs"));
  return XboxUser{*token, *hash};
}

base::Result<std::string> authorize_for_game(HttpClient& client, const std::string& user_token) {
  const base::Json body = {{"Properties", {{"SandboxId", "RETAIL"}, {"UserTokens", base::Json::array({user_token})}}},
                           {"RelyingParty", std::string(game_relying_party)},
                           {"TokenType", "JWT"}};
  const auto answer = TRY(send_for_json(client, json_post(address(xbox_xsts, "/xsts/authorize"), body)));
  // A refusal carries an XErr code and a help address; the page shows them as they came.
  const auto token = base::find_text(answer.body, "Token");
  if (!token)
    return base::fail(failure(fmt::format("XSTS: нет токена — {}", api_error_text(answer.body, {user_token}))));
  return *token;
}

base::Result<std::string> login_with_xbox(HttpClient& client, const XboxUser& user, const std::string& xsts_token) {
  const base::Json body = {{"identityToken", fmt::format("XBL3.0 x={};{}", user.user_hash, xsts_token)}};
  const auto answer =
      TRY(send_for_json(client, json_post(address(game_services, "/authentication/login_with_xbox"), body)));
  if (answer.status < 200 || answer.status > 299)
    return base::fail(failure(fmt::format("Minecraft login_with_xbox HTTP {}: {}", answer.status,
                                          api_error_text(answer.body, {xsts_token}))));
  auto token = base::find_text(answer.body, "access_token");
  if (!token) token = base::find_text(answer.body, "accessToken");
  if (!token)
    return base::fail(
        failure(fmt::format("Minecraft: нет access_token — {}", api_error_text(answer.body, {xsts_token}))));
  return *token;
}

base::Result<GameSession> read_profile(HttpClient& client, std::string access_token) {
  HttpRequest request{.url = address(game_services, "/minecraft/profile"),
                      .headers = {{"Authorization", "Bearer " + access_token}}};
  const auto answer = TRY(send_for_json(client, request));
  const auto id = base::find_text(answer.body, "id");
  if (!id) return base::fail(failure("Minecraft: нет id профиля"));
  const auto name = base::find_text(answer.body, "name");
  if (!name) return base::fail(failure("Minecraft: нет имени профиля"));
  return GameSession{*id, *name, std::move(access_token)};
}

}  // namespace

base::Result<GameSession> xbox_minecraft_login(HttpClient& client, const std::string& microsoft_access_token) {
  const auto user = TRY(authenticate_user(client, microsoft_access_token));
  const auto xsts_token = TRY(authorize_for_game(client, user.token));
  auto game_token = TRY(login_with_xbox(client, user, xsts_token));
  return read_profile(client, std::move(game_token));
}

config::AccountInfo build_microsoft_account(const GameSession& session, std::string refresh_token,
                                            const std::optional<config::AccountInfo>& existing) {
  return {.id = existing ? existing->id : "ms-" + session.profile_id,
          .username = session.profile_name,
          .uuid = session.profile_id,
          .token = session.access_token,
          .acc_type = "microsoft",
          .active_skin_id = existing ? existing->active_skin_id : std::string(),
          .ms_refresh_token = std::move(refresh_token)};
}

}  // namespace core::auth
