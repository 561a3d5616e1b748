// The background refresh of content metadata against the doubles. Each test runs in a process of its
// own, so it may point the services at its scenario before anything reads them.

#include <fstream>

#include "base/json.hpp"
#include "config/progress.hpp"
#include "core/instance/folders.hpp"
#include "core/mods/content.hpp"
#include "core/mods/metadata.hpp"
#include "network.hpp"

namespace {

namespace fs = std::filesystem;
using base::Json;
using testing_support::Scenario;

class Silent : public base::Events {
 public:
  void emit_json(std::string_view, std::string_view) override {}
};

class BackgroundRefresh : public testing_support::NetworkTest {
 protected:
  void SetUp() override {
    NetworkTest::SetUp();
    const std::string sha1 = platform::digest_hex(platform::DigestKind::sha1, jar);
    const Json versions = {{sha1, {{"id", "v-1"}, {"project_id", "P1"}, {"version_number", "1.0"}}}};
    scenario = std::make_unique<Scenario>(Scenario::Routes{
        {"POST /v2/version_files", {{"body", versions.dump()}, {"contentType", "application/json"}}},
        {"/v2/project/P1",
         {{"body", R"({"title": "Sodium", "icon_url": "i.png"})"}, {"contentType", "application/json"}}}});
    const auto services = home() / "services.json";
    std::ofstream(services) << Json{{"modrinth_api", scenario->url("")}, {"curseforge_api_key", ""}}.dump();
    testing_support::set_environment("PELLISAR_SERVICES", services.string());

    mods = *core::instance_folder("modded") / "mods";
    fs::create_directories(mods);
    std::ofstream(mods / "sodium.jar", std::ios::binary) << jar;
  }

  fs::path meta_file() const { return *core::instance_folder("modded") / ".data" / "mods_meta.json"; }

  const std::string jar = "PK a jar nobody has a record of";
  std::unique_ptr<Scenario> scenario;
  fs::path mods;
};

TEST_F(BackgroundRefresh, GivesWayToAForegroundDownloadWithoutWriting) {
  const core::mods::Yield yield{.to_foreground = config::ActivitySnapshot()};
  Silent events;
  config::emit_download_progress(events, {.task_name = "game.jar", .downloaded = 0, .total = 10});

  ASSERT_TRUE(core::mods::refresh_content_metadata("modded", yield));
  EXPECT_FALSE(fs::exists(meta_file()));
  EXPECT_TRUE(scenario->log().empty());
}

TEST_F(BackgroundRefresh, WithoutForegroundWorkRecordsWhatModrinthKnows) {
  const core::mods::Yield yield{.to_foreground = config::ActivitySnapshot()};
  Silent events;
  // A silent event is another background job's, and no reason to stop.
  config::emit_download_progress(events, {.silent = true});

  ASSERT_TRUE(core::mods::refresh_content_metadata("modded", yield));
  const auto meta = core::mods::read_meta(meta_file());
  ASSERT_TRUE(meta.contains("sodium.jar"));
  EXPECT_EQ(
      meta.at("sodium.jar"),
      (config::ModMeta{
          .project_id = "P1", .version_id = "v-1", .title = "Sodium", .icon_url = "i.png", .version_name = "1.0"}));
}

}  // namespace
