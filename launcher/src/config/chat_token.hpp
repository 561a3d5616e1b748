#pragma once
// The chat's bearer token: one per user of the launcher, shared by the main window and the overlay.
// It stands in chat_token.json in the data root, protected like the account tokens, never in the clear.

#include <filesystem>
#include <string>
#include <string_view>

#include "base/result.hpp"

namespace config {

std::filesystem::path chat_token_path();

// Empty when none is kept, when the file is damaged, or when it was protected for another user.
base::Result<std::string> load_chat_token();
// Fails rather than keep a token that could not be protected.
base::Result<void> save_chat_token(std::string_view token);
// A missing file is no failure.
base::Result<void> delete_chat_token();

}  // namespace config
