#pragma once
// Ely.by accounts: one authenticate request with the user's login and password.

#include <string>

#include "base/result.hpp"
#include "config/records.hpp"

namespace core::auth {

// The client token this installation sends; made and stored on first use.
base::Result<std::string> ensure_yggdrasil_client_token();

base::Result<config::AccountInfo> login_elyby(const std::string& email, const std::string& password);

}  // namespace core::auth
