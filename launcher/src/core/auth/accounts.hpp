#pragma once
// The accounts file as the pages see it, and offline accounts.

#include <string>

#include "base/json.hpp"
#include "base/result.hpp"
#include "config/records.hpp"

namespace core::auth {

// profiles.json with its tokens in the clear, or the empty accounts object when it is missing or does
// not parse; one that cannot be read is an Io error.
base::Result<base::Json> load_profiles();
base::Result<void> save_profiles(const base::Json& profiles);

// A new offline account under exactly the name given.
config::AccountInfo login_offline(const std::string& username);

}  // namespace core::auth
