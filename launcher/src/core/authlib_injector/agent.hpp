#pragma once
// The Java agent that points the game's session checks at the account's own authentication server,
// kept in the data root's bin folder with the digest its release metadata gave.

#include <filesystem>

#include "base/result.hpp"

namespace core::authlib_injector {

// The agent's jar: the kept one while it matches the digest kept with it, without a request; else the
// one whose SHA-256 is that of the current release, downloaded anew from the release service's host.
base::Result<std::filesystem::path> ensure_agent();

// What follows "=" in the agent argument for an Ely.by account.
std::string elyby_server();

}  // namespace core::authlib_injector
