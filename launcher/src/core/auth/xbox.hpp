#pragma once
// From a Microsoft access token to a game session: Xbox Live user token and hash, XSTS token, the game
// services' token and the player's profile. Every Microsoft sign-in and refresh ends here.

#include <optional>
#include <string>

#include "base/result.hpp"
#include "config/records.hpp"
#include "core/api/client.hpp"

namespace core::auth {

struct GameSession {
  std::string profile_id;
  std::string profile_name;
  std::string access_token;
};

base::Result<GameSession> xbox_minecraft_login(HttpClient& client, const std::string& microsoft_access_token);

// A new account when `existing` is absent; a refresh keeps the stored id and chosen skin.
config::AccountInfo build_microsoft_account(const GameSession& session, std::string refresh_token,
                                            const std::optional<config::AccountInfo>& existing = std::nullopt);

}  // namespace core::auth
