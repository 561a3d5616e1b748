#pragma once
// A game server's status, asked of a public status service rather than of the server itself.

#include <string_view>

#include "base/json.hpp"
#include "base/result.hpp"

namespace core {

// The service's answer as it came (online, players, message of the day, icon), for an address such
// as "play.example.org:25565".
base::Result<base::Json> ping_server(std::string_view address);

// The same against the service at `origin`.
base::Result<base::Json> query_server_status(std::string_view origin, std::string_view address);

}  // namespace core
