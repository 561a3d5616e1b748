#pragma once
// Keeping Microsoft sessions fresh: one account from its refresh token, every account of profiles.json,
// and the count of active hours that starts a background refresh.
//
// The requests take seconds and the pages may save the accounts meanwhile, so a refresh never writes
// back what it read: it writes only the fields it changed, into the file as it is after the requests.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/host.hpp"
#include "base/result.hpp"
#include "config/records.hpp"

namespace core::auth {

// A refresh may fail after the identity platform has handed out a new refresh token. The account then
// keeps that token all the same, as the one it had may no longer be accepted.
struct RefreshOutcome {
  config::AccountInfo account;
  std::optional<base::Error> failure;
};

RefreshOutcome refresh_microsoft_account(const config::AccountInfo& account);

// One field of one account: the value read before the requests and the value to write.
struct FieldChange {
  std::string config::AccountInfo::*member;
  std::string before;
  std::string after;
};

struct AccountChange {
  std::string id;
  std::vector<FieldChange> fields;
};

// The fields of `after` that differ from `before` (id and chosen skin never do).
AccountChange account_change(const config::AccountInfo& before, const config::AccountInfo& after);

// Writes each change into the account of the same id, where the field still holds the value read
// before: an account removed meanwhile stays removed, and a value the pages changed meanwhile wins.
// True when anything was written.
bool apply_account_changes(config::Profiles& profiles, const std::vector<AccountChange>& changes);

base::Result<void> refresh_all_microsoft_sessions(base::Events& events);
base::Result<config::AccountInfo> refresh_account_for_launch(base::Events& events, const std::string& account_id);
base::Result<void> add_launcher_active_ms(base::Events& events, std::uint64_t delta_ms);

// The active time after which all sessions are refreshed, in milliseconds.
std::uint64_t refresh_threshold_ms(double hours);

}  // namespace core::auth
