#include "core/auth/accounts.hpp"
#include "commands/commands.hpp"
#include "core/auth/browser_signin.hpp"
#include "core/auth/device_code.hpp"
#include "core/auth/elyby.hpp"
#include "core/auth/refresh.hpp"
#include "core/auth/skins.hpp"

namespace commands {

namespace {

using webhost::App;
namespace auth = core::auth;

// The page opens the sign-in window itself on the address it is given; the sign-in's task closes it
// when the sign-in ends.
constexpr std::string_view sign_in_window = "velk-ms-oauth";

base::Result<std::string> ms_oauth_prepare_interactive(App& app) {
  return auth::browser_sign_in().prepare(app.has_window(sign_in_window), [&app] {
    if (app.has_window(sign_in_window)) app.window_action(sign_in_window, webhost::WindowAction::close);
  });
}

base::Json ms_oauth_try_take_account(App& app) {
  const auto outcome = auth::browser_sign_in().try_take(app.has_window(sign_in_window));
  if (!outcome) return nullptr;
  if (!*outcome) return {{"ok", false}, {"error", outcome->error()}};
  return {{"ok", true}, {"account", base::to_json_value(**outcome)}};
}

base::Result<void> refresh_microsoft_sessions_startup(App& app) { return auth::refresh_all_microsoft_sessions(app); }

// Answered as the record's JSON value, keys sorted, as the sign-in window's account is.
base::Result<base::Json> refresh_account_for_launch(App& app, std::string account_id) {
  return base::to_json_value(TRY(auth::refresh_account_for_launch(app, account_id)));
}

base::Result<void> add_launcher_active_ms(App& app, std::uint64_t delta_ms) {
  return auth::add_launcher_active_ms(app, delta_ms);
}

}  // namespace

void add_account_commands(webhost::CommandTable& table) {
  table.async("load_profiles", auth::load_profiles);
  table.async("save_profiles", auth::save_profiles, "profiles");
  table.async("login_offline", auth::login_offline, "username");
  table.async("ms_init_device_code", auth::ms_init_device_code);
  table.async("ms_login_poll", auth::ms_login_poll, "deviceCode", "interval");
  table.async("ms_oauth_prepare_interactive", ms_oauth_prepare_interactive);
  table.sync("ms_oauth_try_take_account", ms_oauth_try_take_account);
  table.async("refresh_microsoft_sessions_startup", refresh_microsoft_sessions_startup);
  table.async("refresh_account_for_launch", refresh_account_for_launch, "accountId");
  table.async("add_launcher_active_ms", add_launcher_active_ms, "deltaMs");
  table.async("login_elyby", auth::login_elyby, "email", "password");
  table.async("resolve_skin_texture_by_username", auth::resolve_skin_texture_by_username, "username");
  table.async("resolve_session_skin", auth::resolve_session_skin, "uuid", "accountType", "username");
  table.async("fetch_texture", auth::fetch_texture, "url");
  table.async("upload_skin_mojang_for_account", auth::upload_skin_mojang_for_account, "accountId", "pngBase64", "slim");
  table.async("upload_skin_from_remote_username_for_account", auth::upload_skin_from_remote_username_for_account,
              "accountId", "username", "slim");
  table.async("delete_skin_elyby_for_account", auth::delete_skin_elyby_for_account, "accountId");
}

}  // namespace commands
