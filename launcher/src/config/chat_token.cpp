#include "config/chat_token.hpp"

#include "base/files.hpp"
#include "config/data_root.hpp"
#include "config/secrets.hpp"

namespace config {

namespace {

struct StoredChatToken {
  static constexpr std::string_view record_name = "StoredChatToken";
  std::string token;

  static constexpr auto fields() { return std::tuple{base::field("token", &StoredChatToken::token)}; }
};

}  // namespace

std::filesystem::path chat_token_path() { return data_root_dir() / "chat_token.json"; }

base::Result<std::string> load_chat_token() {
  const auto stored = TRY(base::load_record_file<StoredChatToken>(chat_token_path()));
  return stored ? unprotect_secret(stored->token) : std::string();
}

base::Result<void> save_chat_token(std::string_view token) {
  if (token.empty()) return delete_chat_token();
  auto protected_token = TRY(protect_secret(token));
  const auto path = chat_token_path();
  TRY_VOID(base::create_folders(path.parent_path()));
  const auto lock = base::lock_file(path);
  return base::save_record_file<StoredChatToken>(path,
                                                 base::to_pretty_text(StoredChatToken{std::move(protected_token)}));
}

base::Result<void> delete_chat_token() {
  const auto path = chat_token_path();
  const auto lock = base::lock_file(path);
  return base::remove_tree(path);
}

}  // namespace config
