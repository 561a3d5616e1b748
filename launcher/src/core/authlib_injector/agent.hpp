#pragma once
// The Java agent that points the game's session checks at the account's own authentication server,
// kept in the data root's bin folder and matched against the digest of its release metadata.

#include <filesystem>

#include "base/result.hpp"

namespace core::authlib_injector {

// The agent's jar: the one in bin when its SHA-256 is that of the current release, else the release
// downloaded anew.
base::Result<std::filesystem::path> ensure_agent();

// What follows "=" in the agent argument for an Ely.by account.
std::string elyby_server();

}  // namespace core::authlib_injector
