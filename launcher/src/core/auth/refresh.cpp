#include "core/auth/refresh.hpp"

#include <algorithm>
#include <cstdio>
#include <limits>

#include <fmt/format.h>

#include "config/record_files.hpp"
#include "config/settings.hpp"
#include "core/api/client.hpp"
#include "core/api/status.hpp"
#include "core/auth/endpoints.hpp"
#include "core/auth/exchange.hpp"
#include "core/auth/xbox.hpp"

namespace core::auth {

namespace {

using config::AccountInfo;

constexpr std::string_view stale_session_text =
    "Сессия Microsoft устарела — удалите аккаунт и войдите снова (нужен один раз для сохранения обновления токена).";

// An account's tokens read as empty while the key store that sealed them is away; the account is
// still good once it is back.
constexpr std::string_view unreadable_tokens_text =
    "Не удаётся прочитать хранилище ключей, поэтому токены аккаунта сейчас недоступны. Аккаунт сохранён — "
    "попробуйте снова, когда хранилище будет доступно.";

base::Error unreadable_tokens() { return base::Error::custom(std::string(unreadable_tokens_text)); }

// True when the game services still accept the token; the body is not read.
base::Result<bool> session_valid(const std::string& game_token) {
  const auto client = sign_in_client();
  const auto response = TRY(client->send(
      {.url = address(game_services, "/minecraft/profile"), .headers = {{"Authorization", "Bearer " + game_token}}}));
  return is_success(response.status);
}

// Writes the changes into profiles.json under its lock; true when the file changed.
base::Result<bool> store_changes(const std::vector<AccountChange>& changes) {
  if (changes.empty()) return false;
  return config::edit_profiles_file_if(
      [&](config::Profiles& profiles) { return apply_account_changes(profiles, changes); });
}

// The refreshed account; `newest_refresh_token` follows the identity platform's answer on the way.
base::Result<AccountInfo> refreshed_account(const AccountInfo& account, std::string& newest_refresh_token) {
  if (account.ms_refresh_token.empty()) {
    if (TRY(session_valid(account.token))) return account;
    return base::fail(base::Error::custom(std::string(stale_session_text)));
  }
  const auto client_id = TRY(microsoft_client_id());
  const auto client = sign_in_client();
  const auto answer = TRY(token_request(*client, {{"grant_type", "refresh_token"},
                                                  {"client_id", client_id},
                                                  {"refresh_token", account.ms_refresh_token},
                                                  {"scope", microsoft_scope}}));
  if (base::find_text(answer, "error"))
    return base::fail(base::Error::custom(oauth_refusal("Microsoft OAuth", answer, {account.ms_refresh_token})));
  const auto access_token = base::find_text(answer, "access_token");
  if (!access_token) return base::fail(base::Error::custom("Microsoft: нет access_token"));
  newest_refresh_token = base::find_text(answer, "refresh_token").value_or(account.ms_refresh_token);

  const auto chain_client = sign_in_client();
  auto session = xbox_minecraft_login(*chain_client, *access_token);
  if (session) return build_microsoft_account(*session, newest_refresh_token, account);
  // The chain may fail for reasons of its own while the game token is still good: keep that token.
  if (!TRY(session_valid(account.token))) return base::fail(std::move(session).error());
  AccountInfo kept = account;
  kept.ms_refresh_token = newest_refresh_token;
  return kept;
}

}  // namespace

RefreshOutcome refresh_microsoft_account(const AccountInfo& account) {
  if (account.acc_type != "microsoft") return {account, std::nullopt};
  AccountInfo kept = account;
  auto refreshed = refreshed_account(account, kept.ms_refresh_token);
  if (refreshed) return {std::move(*refreshed), std::nullopt};
  return {std::move(kept), std::move(refreshed).error()};
}

AccountChange account_change(const AccountInfo& before, const AccountInfo& after) {
  AccountChange change{.id = before.id, .fields = {}};
  for (auto member : {&AccountInfo::token, &AccountInfo::ms_refresh_token, &AccountInfo::username, &AccountInfo::uuid,
                      &AccountInfo::acc_type})
    if (before.*member != after.*member) change.fields.push_back({member, before.*member, after.*member});
  return change;
}

bool apply_account_changes(config::Profiles& profiles, const std::vector<AccountChange>& changes) {
  bool written = false;
  for (const auto& change : changes) {
    for (auto& account : profiles.accounts) {
      if (account.id != change.id) continue;
      for (const auto& field : change.fields) {
        if (account.*field.member != field.before) continue;
        account.*field.member = field.after;
        written = true;
      }
      break;
    }
  }
  return written;
}

base::Result<void> refresh_all_microsoft_sessions(base::Events& events) {
  const auto file = TRY(config::read_profiles_file());
  const auto& read = file.profiles;
  auto typed = read;
  config::infer_account_types(typed);

  std::vector<AccountChange> changes;
  for (std::size_t i = 0; i < typed.accounts.size(); ++i) {
    auto account = typed.accounts[i];
    if (account.acc_type == "microsoft") {
      auto outcome = file.unreadable_accounts.contains(account.id) ? RefreshOutcome{account, unreadable_tokens()}
                                                                   : refresh_microsoft_account(account);
      if (outcome.failure)
        std::fprintf(stderr, "[auth] не удалось обновить сессию %s: %s\n", account.username.c_str(),
                     outcome.failure->display().c_str());
      account = std::move(outcome.account);
    }
    // Counted from the record as read, so that a type filled in above is written too.
    auto change = account_change(read.accounts[i], account);
    if (!change.fields.empty()) changes.push_back(std::move(change));
  }

  if (TRY(store_changes(changes))) events.emit("profiles_updated", nullptr);
  return {};
}

base::Result<AccountInfo> refresh_account_for_launch(base::Events& events, const std::string& account_id) {
  auto read = TRY(config::read_profiles_file());
  auto& profiles = read.profiles;
  // Typing the accounts needs no request, so it is written at once; the launch goes on without it.
  if (config::infer_account_types(profiles))
    (void)config::edit_profiles_file_if([](config::Profiles& file) { return config::infer_account_types(file); });
  const auto found = std::find_if(profiles.accounts.begin(), profiles.accounts.end(),
                                  [&](const AccountInfo& account) { return account.id == account_id; });
  if (found == profiles.accounts.end()) return base::fail(base::Error::message("Аккаунт не найден"));
  if (found->acc_type != "microsoft") return *found;
  if (read.unreadable_accounts.contains(account_id)) return base::fail(unreadable_tokens());

  auto outcome = refresh_microsoft_account(*found);
  if (TRY(store_changes({account_change(*found, outcome.account)}))) events.emit("profiles_updated", nullptr);
  if (outcome.failure) return base::fail(std::move(*outcome.failure));
  return std::move(outcome.account);
}

std::uint64_t refresh_threshold_ms(double hours) {
  if (!(hours > 0.25)) hours = 0.25;
  const double ms = hours * 3600.0 * 1000.0;
  if (ms >= double(std::numeric_limits<std::uint64_t>::max())) return std::numeric_limits<std::uint64_t>::max();
  return std::uint64_t(ms);
}

base::Result<void> add_launcher_active_ms(base::Events& events, std::uint64_t delta_ms) {
  bool due = false;
  TRY_VOID(config::edit_launcher_settings([&](config::LauncherSettings& settings) {
    auto& count = settings.launcher_active_ms_accumulated;
    count = delta_ms > std::numeric_limits<std::uint64_t>::max() - count ? std::numeric_limits<std::uint64_t>::max()
                                                                         : count + delta_ms;
    due = count >= refresh_threshold_ms(settings.token_refresh_active_hours);
    // The count starts again before the refresh, so a refresh that fails does not run once a minute.
    if (due) count = 0;
  }));
  if (!due) return {};
  return refresh_all_microsoft_sessions(events);
}

}  // namespace core::auth
