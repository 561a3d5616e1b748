#pragma once
// Where the sign-in and skin services live. Addresses come from services.json; the names the services
// know the launcher by stay the same when an address is pointed elsewhere.

#include <string>
#include <string_view>

#include "base/result.hpp"

namespace core::auth {

inline constexpr std::string_view microsoft_scope = "XboxLive.signin offline_access";
inline constexpr std::string_view xbox_relying_party = "http://auth.xboxlive.com";
inline constexpr std::string_view game_relying_party = "rp://api.minecraftservices.com/";
inline constexpr std::string_view xbox_site_name = "user.auth.xboxlive.com";

// Keys of services.json.
inline constexpr std::string_view microsoft_login = "microsoft_login";
inline constexpr std::string_view xbox_user_auth = "xbox_user_auth";
inline constexpr std::string_view xbox_xsts = "xbox_xsts";
inline constexpr std::string_view game_services = "game_services";
inline constexpr std::string_view game_name_lookup = "game_name_lookup";
inline constexpr std::string_view game_session = "game_session";
inline constexpr std::string_view elyby_auth = "elyby_auth";
inline constexpr std::string_view elyby_skins = "elyby_skins";
inline constexpr std::string_view elyby_account = "elyby_account";
inline constexpr std::string_view game_textures = "game_textures";
inline constexpr std::string_view avatar_service = "avatar_service";

// The service's base address followed by `path`.
std::string address(std::string_view service, std::string_view path);

// The distributor's Microsoft application id; without one there is no Microsoft sign-in at all.
base::Result<std::string> microsoft_client_id();
inline constexpr std::string_view no_client_id_text =
    "Вход Microsoft недоступен: в этой сборке не задан идентификатор приложения Microsoft (microsoft_client_id)";

}  // namespace core::auth
