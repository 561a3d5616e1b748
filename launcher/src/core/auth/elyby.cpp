#include "core/auth/elyby.hpp"

#include <fmt/format.h>

#include "base/record.hpp"
#include "base/text.hpp"
#include "config/settings.hpp"
#include "core/api/client.hpp"
#include "core/api/fetch_json.hpp"
#include "core/auth/endpoints.hpp"
#include "core/auth/exchange.hpp"
#include "core/auth/redaction.hpp"
#include "platform/digest.hpp"

namespace core::auth {

namespace {

using base::field;
constexpr auto optional = base::Presence::optional;

struct ElyYggdrasilProfile {
  std::string id;
  std::string name;

  static constexpr std::string_view record_name = "ElyYggdrasilProfile";
  static constexpr auto fields() {
    return std::tuple{field("id", &ElyYggdrasilProfile::id), field("name", &ElyYggdrasilProfile::name)};
  }
};

struct ElyAuthenticateBody {
  std::optional<std::string> accessToken;
  std::optional<std::string> clientToken;
  std::optional<ElyYggdrasilProfile> selectedProfile;
  std::optional<std::vector<ElyYggdrasilProfile>> availableProfiles;
  std::optional<std::string> error;
  std::optional<std::string> errorMessage;

  static constexpr std::string_view record_name = "ElyAuthenticateBody";
  static constexpr auto fields() {
    using R = ElyAuthenticateBody;
    return std::tuple{field("accessToken", &R::accessToken, optional),
                      field("clientToken", &R::clientToken, optional),
                      field("selectedProfile", &R::selectedProfile, optional),
                      field("availableProfiles", &R::availableProfiles, optional),
                      field("error", &R::error, optional),
                      field("errorMessage", &R::errorMessage, optional)};
  }
};

base::Error ely_error(std::string text) { return base::Error::custom("Ely.by: " + text); }

std::optional<ElyYggdrasilProfile> pick_profile(const ElyAuthenticateBody& body) {
  if (body.selectedProfile) return body.selectedProfile;
  if (body.availableProfiles && !body.availableProfiles->empty()) return body.availableProfiles->front();
  return std::nullopt;
}

// A server that hands out another client token expects it from now on; failing to keep it costs only
// a new token next time, so the sign-in still succeeds.
void keep_client_token(const std::optional<std::string>& answered, const std::string& sent) {
  if (!answered || answered->empty() || *answered == sent) return;
  (void)config::edit_launcher_settings(
      [&](config::LauncherSettings& settings) { settings.yggdrasil_client_token = *answered; });
}

}  // namespace

base::Result<std::string> ensure_yggdrasil_client_token() {
  const auto settings = TRY(config::load_launcher_settings());
  std::string token(base::trim(settings.yggdrasil_client_token));
  if (!token.empty()) return token;
  // Made under the settings' lock, so that two first sign-ins keep one token; a file that cannot be
  // read is never replaced by defaults.
  TRY_VOID(config::edit_launcher_settings([&](config::LauncherSettings& stored) {
    token = std::string(base::trim(stored.yggdrasil_client_token));
    if (token.empty()) stored.yggdrasil_client_token = token = platform::random_uuid();
  }));
  return token;
}

base::Result<config::AccountInfo> login_elyby(const std::string& email, const std::string& password) {
  const auto client_token = TRY(ensure_yggdrasil_client_token());
  const base::Json request = {{"agent", {{"name", "Minecraft"}, {"version", 1}}},
                              {"clientToken", client_token},
                              {"password", password},
                              {"requestUser", true},
                              {"username", email}};
  const auto response = api_client()->send(json_post(address(elyby_auth, "/auth/authenticate"), request));
  // The service's words may quote what it was sent.
  const auto refusal = [&](std::string_view text) { return ely_error(service_words(text, {password, client_token})); };
  if (!response) {
    // An answer that broke off is told apart from one that never came.
    const auto* what = response.error().answered() ? "тело ответа ({})" : "сеть ({})";
    return base::fail(refusal(fmt::format(fmt::runtime(what), response.error().error.inner())));
  }

  const std::string text = body_text(*response);
  auto body = base::parse_as<ElyAuthenticateBody>(text);
  if (!body)
    return base::fail(refusal(fmt::format("неожиданный ответ (HTTP {}): {} — {}", response->status,
                                          json_complaint(body.error()), quoted_excerpt(text, 200))));
  if (body->error) return base::fail(refusal(body->errorMessage.value_or(*body->error)));
  if (response->status < 200 || response->status > 299)
    return base::fail(
        refusal(fmt::format("HTTP {} — {}", response->status, body->errorMessage.value_or("ошибка авторизации"))));
  if (!body->accessToken || body->accessToken->empty()) return base::fail(ely_error("нет accessToken в ответе"));
  const auto profile = pick_profile(*body);
  if (!profile) return base::fail(ely_error("нет профиля (selectedProfile)"));
  if (profile->id.empty() || profile->name.empty()) return base::fail(ely_error("пустой id или имя профиля"));

  keep_client_token(body->clientToken, client_token);
  return config::AccountInfo{.id = "elyby-" + profile->id,
                             .username = profile->name,
                             .uuid = profile->id,
                             .token = *body->accessToken,
                             .acc_type = "elyby",
                             .active_skin_id = {},
                             .ms_refresh_token = {}};
}

}  // namespace core::auth
