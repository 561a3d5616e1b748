#include "config/settings.hpp"
#include "config/data_root.hpp"
#include "config/record_files.hpp"
#include "platform/system.hpp"
#include "support.hpp"

namespace {

namespace fs = std::filesystem;
using config::LauncherSettings;

class Settings : public testing_support::TempHome {
 protected:
  fs::path file() const { return config::data_root_dir() / "settings.json"; }
};

constexpr std::string_view required_keys =
    R"("ram_mb": 2048, "jvm_args": "-Xss1M", "wrapper": "", "close_on_launch": false, "custom_java_path": "")";

TEST_F(Settings, MissingFileGivesDefaultsAndCreatesNothing) {
  const auto settings = config::load_launcher_settings();
  ASSERT_TRUE(settings);
  EXPECT_EQ(settings->theme, "velk-dark");
  EXPECT_EQ(settings->mod_provider, "modrinth");
  EXPECT_EQ(settings->ram_mb, 4096u);
  EXPECT_FALSE(fs::exists(file()));
}

TEST_F(Settings, FileWithOnlyRequiredKeysTakesKeyMissingValues) {
  write(file(), "{" + std::string(required_keys) + "}");
  const auto settings = config::load_launcher_settings();
  ASSERT_TRUE(settings);
  EXPECT_EQ(settings->ram_mb, 2048u);
  EXPECT_EQ(settings->theme, "");
  EXPECT_EQ(settings->mod_provider, "");
  EXPECT_EQ(settings->token_refresh_active_hours, 22.0);
  EXPECT_EQ(settings->ingame_overlay_hotkey, "Alt+Backquote");
}

TEST_F(Settings, DamagedFilesReadAsTheDefaultRecord) {
  const std::string keys(required_keys);
  for (const std::string& text : std::vector<std::string>{
           std::string(""),
           std::string("{}"),
           R"({"ram_mb": "4096", "jvm_args": "", "wrapper": "", "close_on_launch": true, "custom_java_path": ""})",
           "{" + keys + R"(, "ram_mb": 1})",
           "{" + keys + R"(, "theme": null})",
           "{" + keys + R"(, "token_refresh_active_hours": null})",
           "\xEF\xBB\xBF{" + keys + "}",
           "{" + keys + "} x",
       }) {
    write(file(), text);
    const auto settings = config::load_launcher_settings();
    ASSERT_TRUE(settings) << text;
    EXPECT_EQ(*settings, config::default_launcher_settings()) << text;
  }
}

TEST_F(Settings, NullLastWorldAndRepeatedMapKeysAreAccepted) {
  write(file(), "{" + std::string(required_keys) +
                    R"(, "last_world": null, "java_major_default_subdir": {"17": "a", "17": "b"}, "Theme": 1})");
  const auto settings = config::load_launcher_settings();
  ASSERT_TRUE(settings);
  EXPECT_EQ(settings->ram_mb, 2048u);
  EXPECT_FALSE(settings->last_world);
  EXPECT_EQ(settings->java_major_default_subdir.at("17"), "b");
}

TEST_F(Settings, InvalidUtf8IsAnIoError) {
  write(file(), "{\"theme\": \"\xFF\"}");
  const auto settings = config::load_launcher_settings();
  ASSERT_FALSE(settings);
  EXPECT_EQ(settings.error().display(), "IO error: stream did not contain valid UTF-8");
}

TEST_F(Settings, SaveWritesAllKeysInOrderAndReadsBack) {
  auto settings = config::default_launcher_settings();
  settings.recent_servers.push_back({"mc.example.org", "Сервер", 5, 1.5, std::nullopt, "Моя сборка"});
  settings.custom_themes.push_back(base::Json::parse(R"({"name": "x", "id": "custom-1"})"));
  ASSERT_TRUE(config::save_launcher_settings(settings));
  const std::string text = read(file());
  EXPECT_TRUE(text.starts_with("{\n  \"ram_mb\": 4096,\n  \"jvm_args\""));
  EXPECT_TRUE(text.ends_with("\"ingame_overlay_hotkey\": \"Alt+Backquote\"\n}"));
  EXPECT_NE(text.find("\"last_world\": null"), std::string::npos);
  EXPECT_NE(text.find("\"token_refresh_active_hours\": 22.0"), std::string::npos);
  EXPECT_NE(text.find("\"id\": \"custom-1\",\n      \"name\": \"x\""), std::string::npos);
  EXPECT_EQ(config::load_launcher_settings().value(), settings);
}

TEST_F(Settings, CurseforgeKeyIsNeverStoredInTheClear) {
  auto settings = config::default_launcher_settings();
  settings.curseforge_api_key = "$2a$10$secret-key";
  ASSERT_TRUE(config::save_launcher_settings(settings));
  EXPECT_EQ(read(file()).find("secret-key"), std::string::npos);
  EXPECT_EQ(config::load_launcher_settings()->curseforge_api_key, "$2a$10$secret-key");
}

TEST_F(Settings, SecretsThatCannotBeProtectedFailTheSaveAndKeepTheRecord) {
  if (platform::system_name() == "windows") GTEST_SKIP() << "Windows protects secrets without a folder of ours";
  auto settings = config::default_launcher_settings();
  settings.curseforge_api_key = "first-key";
  ASSERT_TRUE(config::save_launcher_settings(settings));
  const std::string accounts =
      R"({"accounts":[{"id":"a","username":"u","uuid":"1","token":"first-token"}],"active_account_id":"a"})";
  ASSERT_TRUE(config::save_profiles_value(base::parse_json(accounts)->value));
  const auto settings_before = read(file());
  const auto profiles_before = read(config::profiles_path());

  // A file where the state folder belongs: no key is made or read there.
  write(home() / "not-a-folder", "x");
  testing_support::set_environment("XDG_STATE_HOME", home() / "not-a-folder");
  settings.curseforge_api_key = "second-key";
  const auto saved = config::save_launcher_settings(settings);
  ASSERT_FALSE(saved);
  EXPECT_TRUE(saved.error().display().starts_with("Custom: Не удалось защитить секрет: ")) << saved.error().display();
  EXPECT_FALSE(config::save_profiles_value(base::parse_json(accounts)->value));
  EXPECT_FALSE(config::edit_profiles_file_if([](config::Profiles& profiles) {
    profiles.accounts.front().token = "second-token";
    return true;
  }));
  EXPECT_EQ(read(file()), settings_before);
  EXPECT_EQ(read(config::profiles_path()), profiles_before);
}

TEST_F(Settings, SecretsThatCannotBeReadAreWrittenBackAsTheyWereStored) {
  if (platform::system_name() == "windows") GTEST_SKIP() << "Windows protects secrets without a folder of ours";
  auto settings = config::default_launcher_settings();
  settings.curseforge_api_key = "first-key";
  ASSERT_TRUE(config::save_launcher_settings(settings));
  ASSERT_TRUE(config::save_profiles_value(
      base::parse_json(
          R"({"accounts":[{"id":"a","username":"u","uuid":"1","token":"first-token","ms_refresh_token":"first-refresh"}],"active_account_id":"a"})")
          ->value));
  const auto stored = [&] {
    const auto settings_file = base::Json::parse(read(file()));
    const auto account = base::Json::parse(read(config::profiles_path()))["accounts"][0];
    return std::vector<std::string>{settings_file["curseforge_api_key"], account["token"], account["ms_refresh_token"]};
  };
  const auto before = stored();

  // The key store is away: what it sealed reads as empty, and every ordinary save keeps it.
  const auto state = std::getenv("XDG_STATE_HOME");
  ASSERT_NE(state, nullptr);
  const fs::path state_folder = state;
  write(home() / "not-a-folder", "x");
  testing_support::set_environment("XDG_STATE_HOME", home() / "not-a-folder");
  const auto away = config::load_launcher_settings();
  ASSERT_TRUE(away);
  EXPECT_EQ(away->curseforge_api_key, "");
  ASSERT_TRUE(config::save_launcher_settings(*away));
  ASSERT_TRUE(config::edit_launcher_settings([](LauncherSettings& changed) { changed.theme = "light"; }));
  ASSERT_TRUE(config::edit_profiles_file_if([](config::Profiles& profiles) {
    EXPECT_EQ(profiles.accounts.front().token, "");
    profiles.accounts.front().username = "renamed";
    return true;
  }));
  const auto page_value = config::unprotect_profile_tokens(base::Json::parse(read(config::profiles_path())));
  ASSERT_TRUE(config::save_profiles_value(page_value));
  EXPECT_EQ(stored(), before);

  testing_support::set_environment("XDG_STATE_HOME", state_folder);
  EXPECT_EQ(config::load_launcher_settings()->curseforge_api_key, "first-key");
  EXPECT_EQ(config::load_launcher_settings()->theme, "light");
  const auto profiles = config::load_profiles_file();
  ASSERT_TRUE(profiles);
  EXPECT_EQ(profiles->accounts.front().username, "renamed");
  EXPECT_EQ(profiles->accounts.front().token, "first-token");
  EXPECT_EQ(profiles->accounts.front().ms_refresh_token, "first-refresh");
}

TEST_F(Settings, SavingOverADamagedFileKeepsItAside) {
  write(file(), "{\"ram_mb\": 1024, \"jvm_args\": ");
  ASSERT_TRUE(config::save_launcher_settings(config::default_launcher_settings()));
  fs::path damaged = file();
  damaged += ".damaged";
  EXPECT_EQ(read(damaged), "{\"ram_mb\": 1024, \"jvm_args\": ");
}

TEST_F(Settings, PageValuesAreReadWithTheReadersMessages) {
  const auto message = [](std::string_view json) {
    auto read = config::launcher_settings_from_value(base::Json::parse(json));
    return read ? std::string("ok") : read.error().inner();
  };
  const std::string keys(required_keys);
  EXPECT_EQ(message(R"({"jvm_args": "", "wrapper": "", "close_on_launch": true, "custom_java_path": ""})"),
            "missing field `ram_mb`");
  EXPECT_EQ(message(R"({"ram_mb": 1, "jvm_args": "", "close_on_launch": true})"), "missing field `wrapper`");
  EXPECT_EQ(message(R"({"theme": 5, "jvm_args": ""})"), "invalid type: integer `5`, expected a string");
  EXPECT_EQ(message(R"({"ram_mb": "1", "close_on_launch": "yes"})"),
            R"(invalid type: string "yes", expected a boolean)");
  EXPECT_EQ(message("{" + keys + R"(, "token_refresh_active_hours": null})"), "invalid type: null, expected f64");
  EXPECT_EQ(message(R"({"ram_mb": -1})"), "invalid value: integer `-1`, expected u32");
  EXPECT_EQ(message(R"({"ram_mb": 4294967296})"), "invalid value: integer `4294967296`, expected u32");
  EXPECT_EQ(message(R"({"ram_mb": 4096.5})"), "invalid type: floating point `4096.5`, expected u32");
  EXPECT_EQ(message("null"), "invalid type: null, expected struct LauncherSettings");
  EXPECT_EQ(message("{" + keys + R"(, "recent_servers": [{"name": "a"}]})"), "missing field `ip`");
  EXPECT_EQ(message("{" + keys + "}"), "ok");
}

}  // namespace
