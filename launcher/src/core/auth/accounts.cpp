#include "core/auth/accounts.hpp"

#include "base/files.hpp"
#include "config/record_files.hpp"
#include "platform/digest.hpp"

namespace core::auth {

base::Result<base::Json> load_profiles() {
  const base::Json empty = {
      {"accounts", base::Json::array()}, {"active_account_id", ""}, {"skin_presets", base::Json::array()}};
  // A file that is there but cannot be read is told, not shown as no accounts: a save over it would lose them.
  const auto text = TRY(base::read_text_if_exists(config::profiles_path()));
  if (!text) return empty;
  const auto parsed = base::parse_json(*text);
  if (!parsed) return empty;
  return config::unprotect_profile_tokens(parsed->value);
}

base::Result<void> save_profiles(const base::Json& profiles) {
  auto saved = config::save_profiles_value(profiles);
  // The pages show the system's own words for a failed write.
  if (!saved) return base::fail(base::Error::message(saved.error().inner()));
  return {};
}

config::AccountInfo login_offline(const std::string& username) {
  const std::string uuid = platform::random_uuid();
  return {.id = "offline-" + uuid,
          .username = username,
          .uuid = uuid,
          .token = "0",
          .acc_type = "offline",
          .active_skin_id = {},
          .ms_refresh_token = {}};
}

}  // namespace core::auth
