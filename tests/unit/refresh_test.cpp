#include "core/auth/refresh.hpp"

#include "config/record_files.hpp"
#include "config/settings.hpp"
#include "core/auth/xbox.hpp"
#include "support.hpp"

namespace {

using config::AccountInfo;
using config::Profiles;
using core::auth::account_change;
using core::auth::apply_account_changes;

AccountInfo microsoft(std::string id, std::string token, std::string refresh) {
  return {.id = id,
          .username = "Steve",
          .uuid = id.substr(3),
          .token = std::move(token),
          .acc_type = "microsoft",
          .active_skin_id = "",
          .ms_refresh_token = std::move(refresh)};
}

TEST(RefreshMerge, WritesOnlyChangedFieldsIntoTheFileAsItIsNow) {
  const AccountInfo read = microsoft("ms-a", "old-token", "old-refresh");
  AccountInfo refreshed = read;
  refreshed.token = "new-token";
  refreshed.ms_refresh_token = "new-refresh";
  refreshed.username = "Alex";

  // Meanwhile the pages chose a skin for the account, added another one and a preset with a cape.
  Profiles now;
  now.accounts = {read, microsoft("ms-b", "b-token", "b-refresh")};
  now.accounts[0].active_skin_id = "preset_1";
  now.skin_presets = {{.id = "preset_1", .name = "Cape", .cape_url = "https://x/cape.png", .cape_type = "url"}};
  const Profiles before_merge = now;

  ASSERT_TRUE(apply_account_changes(now, {account_change(read, refreshed)}));
  EXPECT_EQ(now.accounts[0].token, "new-token");
  EXPECT_EQ(now.accounts[0].ms_refresh_token, "new-refresh");
  EXPECT_EQ(now.accounts[0].username, "Alex");
  EXPECT_EQ(now.accounts[0].active_skin_id, "preset_1");
  EXPECT_EQ(now.accounts[1], before_merge.accounts[1]);
  EXPECT_EQ(now.skin_presets, before_merge.skin_presets);
}

TEST(RefreshMerge, LeavesRemovedAccountsAndNewerValuesAlone) {
  const AccountInfo read = microsoft("ms-a", "old-token", "old-refresh");
  AccountInfo refreshed = read;
  refreshed.token = "new-token";
  refreshed.ms_refresh_token = "new-refresh";
  const auto change = account_change(read, refreshed);

  Profiles removed;
  removed.accounts = {microsoft("ms-b", "b", "")};
  EXPECT_FALSE(apply_account_changes(removed, {change}));
  EXPECT_EQ(removed.accounts.size(), 1u);

  // The user signed in again meanwhile: that session is newer than the one refreshed from the old token.
  Profiles signed_in_again;
  signed_in_again.accounts = {microsoft("ms-a", "fresh-token", "fresh-refresh")};
  EXPECT_FALSE(apply_account_changes(signed_in_again, {change}));
  EXPECT_EQ(signed_in_again.accounts[0].token, "fresh-token");

  EXPECT_TRUE(account_change(read, read).fields.empty());
}

class RefreshFile : public testing_support::TempHome {};

TEST_F(RefreshFile, MergedSaveKeepsPresetFieldsAndProtectsTokens) {
  write(config::profiles_path(), R"({"accounts":[{"id":"ms-a","username":"S","uuid":"a","token":"old"}],
    "active_account_id":"ms-a",
    "skin_presets":[{"id":"p","name":"N","skin_type":"nickname","skin_data":"Notch","model":"slim",
                     "cape_url":"data:image/png;base64,AAAA","cape_type":"local"}]})");
  const AccountInfo stored_account{.id = "ms-a", .username = "S", .uuid = "a", .token = "old"};
  AccountInfo refreshed = stored_account;
  refreshed.token = "new-game-token";
  refreshed.acc_type = "microsoft";
  const std::vector changes{account_change(stored_account, refreshed)};
  const auto written =
      config::edit_profiles_file_if([&](Profiles& profiles) { return apply_account_changes(profiles, changes); });
  ASSERT_TRUE(written && *written);

  const auto stored = read(config::profiles_path());
  EXPECT_EQ(stored.find("new-game-token"), std::string::npos) << stored;
  const auto loaded = config::load_profiles_file();
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->accounts[0].token, "new-game-token");
  EXPECT_EQ(loaded->accounts[0].acc_type, "microsoft");
  EXPECT_EQ(loaded->skin_presets[0].cape_url, "data:image/png;base64,AAAA");
  EXPECT_EQ(loaded->skin_presets[0].cape_type, "local");
}

TEST_F(RefreshFile, ADamagedFileIsNotReplacedByAMerge) {
  write(config::profiles_path(), "{not json");
  const auto read = microsoft("ms-a", "old", "r");
  auto refreshed = read;
  refreshed.token = "new";
  const auto written = config::edit_profiles_file_if(
      [&](Profiles& profiles) { return apply_account_changes(profiles, {account_change(read, refreshed)}); });
  ASSERT_TRUE(written);
  EXPECT_FALSE(*written);
  EXPECT_EQ(this->read(config::profiles_path()), "{not json");
}

class ActiveTime : public testing_support::TempHome {
 protected:
  struct Events final : base::Events {
    std::vector<std::string> sent;
    void emit_json(std::string_view event, std::string_view) override { sent.emplace_back(event); }
  } events;

  std::uint64_t count_after(std::uint64_t stored, double hours, std::uint64_t delta) {
    EXPECT_TRUE(config::edit_launcher_settings([&](config::LauncherSettings& settings) {
      settings.launcher_active_ms_accumulated = stored;
      settings.token_refresh_active_hours = hours;
    }));
    EXPECT_TRUE(core::auth::add_launcher_active_ms(events, delta));
    return config::load_launcher_settings()->launcher_active_ms_accumulated;
  }
};

TEST_F(ActiveTime, CountsUpToTheThresholdThenStartsAgain) {
  EXPECT_EQ(count_after(0, 22.0, 60'000), 60'000u);
  EXPECT_EQ(count_after(79'140'000, 22.0, 60'000), 0u);
  EXPECT_EQ(count_after(900'000, 0.0, 0), 0u) << "lowered hours start the refresh even without new time";
  EXPECT_EQ(count_after(UINT64_MAX - 1, 22.0, 5), 0u)
      << "a sum that would wrap saturates, and so reaches any threshold";
  // With no accounts a refresh changes nothing, so nothing is announced.
  EXPECT_TRUE(events.sent.empty());
}

TEST(RefreshThreshold, HasAFloorOfAQuarterHour) {
  const std::pair<double, std::uint64_t> cases[] = {
      {22.0, 79'200'000}, {0.25, 900'000},         {0.0, 900'000},
      {-3.0, 900'000},    {std::nan(""), 900'000}, {1e300, UINT64_MAX},
  };
  for (const auto& [hours, ms] : cases) EXPECT_EQ(core::auth::refresh_threshold_ms(hours), ms) << hours;
}

TEST(MicrosoftAccount, RefreshKeepsStoredIdAndSkin) {
  const core::auth::GameSession session{"new-profile", "Alex", "game-token"};
  const auto fresh = core::auth::build_microsoft_account(session, "refresh");
  EXPECT_EQ(fresh.id, "ms-new-profile");
  EXPECT_EQ(fresh.active_skin_id, "");

  AccountInfo stored = microsoft("ms-old-profile", "t", "r");
  stored.active_skin_id = "preset_7";
  const auto refreshed = core::auth::build_microsoft_account(session, "refresh-2", stored);
  EXPECT_EQ(refreshed.id, "ms-old-profile");
  EXPECT_EQ(refreshed.active_skin_id, "preset_7");
  EXPECT_EQ(refreshed.uuid, "new-profile");
  EXPECT_EQ(refreshed.username, "Alex");
  EXPECT_EQ(refreshed.token, "game-token");
  EXPECT_EQ(refreshed.ms_refresh_token, "refresh-2");
}

}  // namespace
