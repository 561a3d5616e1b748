#include "core/servers/recent_servers.hpp"
#include "base/paths.hpp"
#include "config/data_root.hpp"
#include "config/record_files.hpp"
#include "config/settings.hpp"
#include "core/instance/store.hpp"
#include "core/instance/worlds.hpp"
#include "nbt_builder.hpp"
#include "support.hpp"

namespace {

namespace fs = std::filesystem;
using base::Json;
using config::RecentServer;
using testing_support::NbtBuilder;

std::string servers_dat(const std::vector<std::pair<std::string, std::string>>& ip_and_icon) {
  NbtBuilder nbt;
  nbt.named(10, "").named(9, "servers").type(10).i32(static_cast<std::int32_t>(ip_and_icon.size()));
  for (const auto& [ip, icon] : ip_and_icon) {
    nbt.string_tag("ip", ip).string_tag("name", "dat " + ip);
    if (!icon.empty()) nbt.string_tag("icon", icon);
    nbt.end();
  }
  return nbt.end().bytes();
}

class RecentServers : public testing_support::TempHome {
 protected:
  void SetUp() override {
    TempHome::SetUp();
    auto id = core::create_instance_dir({.name = "Сервера", .game_version = "1.20.1", .loader = "vanilla"});
    ASSERT_TRUE(id);
    instance_ = *id;
  }

  fs::path folder() const { return config::data_root_dir() / "instances" / base::to_path(instance_); }
  std::vector<RecentServer> settings_list() const { return config::load_launcher_settings()->recent_servers; }
  std::vector<RecentServer> instance_list() const { return *config::load_recent_servers(folder()); }
  void set_settings_list(std::vector<RecentServer> servers) const {
    ASSERT_TRUE(config::edit_launcher_settings([&](auto& settings) { settings.recent_servers = servers; }));
  }

  std::string instance_;
};

TEST_F(RecentServers, GlobalListMergesRememberedServersWithTheGameFiles) {
  set_settings_list({{.ip = "a.example", .name = "A", .last_played = 100}});
  write(home() / ".minecraft" / "servers.dat", servers_dat({{"a.example", "AAAA"}, {"b.example", "BBBB"}}));
  write(folder() / "servers.dat", servers_dat({{"b.example", "other"}, {"c.example", ""}}));

  const auto listed = core::load_servers(std::nullopt);
  ASSERT_TRUE(listed) << listed.error().display();
  ASSERT_EQ(listed->size(), 3u);
  const Json& a = (*listed)[0];
  EXPECT_EQ(a["ip"], "a.example");
  EXPECT_EQ(a["source"], "settings");
  EXPECT_TRUE(a["icon"].is_null());
  EXPECT_EQ(a["last_played"], 100);
  EXPECT_FALSE(a.contains("last_instance_id"));
  std::map<std::string, Json> rest = {{(*listed)[1]["ip"], (*listed)[1]}, {(*listed)[2]["ip"], (*listed)[2]}};
  // The user's own game folder comes first, so its icon wins over the instance's.
  EXPECT_EQ(rest["b.example"]["icon"], "data:image/png;base64,BBBB");
  EXPECT_EQ(rest["b.example"]["source"], "servers_dat");
  EXPECT_TRUE(rest["c.example"]["icon"].is_null());
  EXPECT_EQ(core::load_servers(std::string()).value(), *listed);
}

TEST_F(RecentServers, InstanceListAnswersEachAddressOnce) {
  ASSERT_TRUE(config::save_recent_servers(folder(), {{.ip = "x.example", .name = "X", .last_played = 0}}));
  write(folder() / "servers.dat", servers_dat({{"x.example", "ICON"}, {"y.example", ""}}));
  const auto listed = core::load_servers(instance_);
  ASSERT_TRUE(listed);
  ASSERT_EQ(listed->size(), 2u);
  EXPECT_EQ((*listed)[0]["source"], "settings");
  EXPECT_TRUE((*listed)[0]["icon"].is_null());
  EXPECT_EQ(core::load_servers(std::string("missing")).value(), std::vector<Json>{});

  // An entry that does not read spoils the whole file, leaving only the game's servers.
  write(folder() / "servers.json", R"([{"ip":"x.example","name":"X"}])");
  EXPECT_EQ(core::load_servers(instance_)->size(), 2u);
  EXPECT_EQ((*core::load_servers(instance_))[0]["source"], "servers_dat");
}

TEST_F(RecentServers, AddingTrimsAndRenamesWithoutTouchingTheRest) {
  EXPECT_EQ(core::add_recent_server(" \t ", "x", std::nullopt).error().display(), "IP не может быть пустым");
  ASSERT_TRUE(core::add_recent_server("  play.example  ", "   ", std::nullopt));
  EXPECT_EQ(settings_list(), (std::vector<RecentServer>{{.ip = "play.example", .name = "play.example"}}));

  set_settings_list(
      {{.ip = "play.example", .name = "old", .last_played = 50, .playtime_hours = 2.5, .last_instance_id = "i"}});
  ASSERT_TRUE(core::add_recent_server("play.example", " Новое ", std::nullopt));
  EXPECT_EQ(
      settings_list(),
      (std::vector<RecentServer>{
          {.ip = "play.example", .name = "Новое", .last_played = 50, .playtime_hours = 2.5, .last_instance_id = "i"}}));
  ASSERT_TRUE(core::add_recent_server("inst.example", "", instance_));
  EXPECT_EQ(instance_list().size(), 1u);
  EXPECT_EQ(settings_list().size(), 1u);
}

TEST_F(RecentServers, JoiningStampsTheInstanceListAndTheSettings) {
  ASSERT_TRUE(config::save_recent_servers(
      folder(), {{.ip = "old.example", .name = "Old", .last_played = 10},
                 {.ip = "join.example", .name = "Stored", .last_played = 5, .playtime_hours = 3}}));
  const auto before = core::unix_now();
  ASSERT_TRUE(core::update_server_last_played("join.example", "", instance_));

  const auto in_instance = instance_list();
  ASSERT_EQ(in_instance.size(), 2u);
  EXPECT_EQ(in_instance[0].ip, "join.example");
  EXPECT_EQ(in_instance[0].name, "Stored");
  EXPECT_GE(in_instance[0].last_played, before);
  EXPECT_EQ(in_instance[0].playtime_hours, 3);
  EXPECT_EQ(in_instance[0].last_instance_id, instance_);
  EXPECT_EQ(in_instance[0].last_instance_name, "Сервера");

  const auto in_settings = settings_list();
  ASSERT_EQ(in_settings.size(), 1u);
  EXPECT_EQ(in_settings[0].name, "join.example");
  EXPECT_EQ(in_settings[0].last_instance_id, instance_);

  // Without an instance the instance fields are cleared; an empty id is recorded as it came.
  ASSERT_TRUE(core::update_server_last_played("join.example", "Renamed", std::nullopt));
  EXPECT_EQ(settings_list()[0].name, "Renamed");
  EXPECT_FALSE(settings_list()[0].last_instance_id);
  ASSERT_TRUE(core::update_server_last_played("join.example", "", std::string()));
  EXPECT_EQ(settings_list()[0].last_instance_id, "");
  EXPECT_FALSE(settings_list()[0].last_instance_name);
  EXPECT_EQ(instance_list().size(), 2u);
}

TEST_F(RecentServers, ImportAppendsUnknownServersOnce) {
  write(folder() / "servers.dat", servers_dat({{"b.example", "I"}, {"a.example", ""}, {"b.example", ""}}));
  ASSERT_TRUE(config::save_recent_servers(folder(), {{.ip = "a.example", .name = "A", .last_played = 7}}));
  EXPECT_EQ(core::import_servers_from_dat(instance_).value_or(99), 1u);
  EXPECT_EQ(instance_list(), (std::vector<RecentServer>{{.ip = "a.example", .name = "A", .last_played = 7},
                                                        {.ip = "b.example", .name = "dat b.example"}}));
  const auto written = fs::last_write_time(folder() / "servers.json");
  EXPECT_EQ(core::import_servers_from_dat(instance_).value_or(99), 0u);
  EXPECT_EQ(fs::last_write_time(folder() / "servers.json"), written);
  EXPECT_TRUE(settings_list().empty());
}

TEST_F(RecentServers, LastWorldIsKeptPerInstanceAndForTheHomePage) {
  EXPECT_EQ(core::get_last_world(instance_).value(), std::nullopt);
  EXPECT_EQ(core::get_last_world(std::nullopt).value(), std::nullopt);
  ASSERT_TRUE(core::update_last_world(instance_, "Мой мир"));
  const auto kept = core::get_last_world(instance_).value();
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->instance_name, "Сервера");
  EXPECT_EQ(kept->world_name, "Мой мир");
  EXPECT_EQ(core::get_last_world(std::string()).value(), kept);

  EXPECT_EQ(core::get_last_world(instance_).value()->world_name, "Мой мир");

  write(folder() / "last_world.json", "{}");
  EXPECT_EQ(core::get_last_world(instance_).value(), std::nullopt);
}

TEST_F(RecentServers, RecordsForADeletedInstanceFailWithoutBringingItsFolderBack) {
  fs::remove_all(folder());
  const auto expect_io_error = [](const base::Result<void>& result, std::string_view what) {
    ASSERT_FALSE(result) << what;
    EXPECT_TRUE(result.error().display().starts_with("IO error: ")) << what << ": " << result.error().display();
  };
  expect_io_error(core::add_recent_server("a.example", "A", instance_), "server");
  expect_io_error(core::update_server_last_played("a.example", "A", instance_), "joined server");
  expect_io_error(core::update_last_world(instance_, "Мир"), "world");
  EXPECT_FALSE(fs::exists(folder()));
}

TEST_F(RecentServers, WorldsAreTheFoldersOfSaves) {
  fs::create_directories(folder() / "saves" / base::to_path("Мир 1"));
  fs::create_directories(folder() / "saves" / ".hidden");
  write(folder() / "saves" / "notes.txt", "");
  fs::create_directories(home() / "elsewhere");
  link_folder(home() / "elsewhere", folder() / "saves" / "linked");
  auto worlds = core::list_worlds(instance_);
  std::sort(worlds.begin(), worlds.end());
  EXPECT_EQ(worlds, (std::vector<std::string>{".hidden", "Мир 1"}));
  EXPECT_TRUE(core::list_worlds("missing").empty());
}

}  // namespace
