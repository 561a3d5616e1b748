// The instance, world and server commands as the pages reach them: their kinds, argument keys and
// answers, driven through the launcher's command table.

#include <condition_variable>
#include <mutex>

#include "base/paths.hpp"
#include "commands/commands.hpp"
#include "config/data_root.hpp"
#include "support.hpp"

namespace {

namespace fs = std::filesystem;
using base::Json;
using webhost::CommandKind;

// What a command came back with: `value` holds the result when `ok` is true and the error
// otherwise.
struct Answer {
  bool ok = false;
  Json value;
};

// Turns the reply of a command into a call that blocks, so a test handles sync and async commands
// alike. Whichever thread settles it stores the answer under the lock and wakes `wait`.
class WaitingReply final : public webhost::Reply {
 public:
  // The ordered value becomes a plain `Json` here, so tests compare content and not the order of
  // keys.
  void resolve(const base::OrderedJson& value) override { settle({true, value}); }
  void reject(const Json& value) override { settle({false, value}); }

  Answer wait() {
    std::unique_lock guard(lock_);
    // The condition is checked before sleeping, so an answer that came before `wait` was called
    // isn't missed. There is no time limit: a command that never settles its reply hangs the test.
    settled_.wait(guard, [&] { return answer_.has_value(); });
    return *answer_;
  }

 private:
  void settle(Answer answer) {
    std::lock_guard guard(lock_);
    answer_ = std::move(answer);
    settled_.notify_all();
  }

  std::mutex lock_;
  std::condition_variable settled_;
  std::optional<Answer> answer_;
};

// Plays the window's part. `ask` notes each dialog and answers at once with `save_path`; left
// empty, it stands for a user who cancels.
class PageApp final : public webhost::App {
 public:
  std::optional<fs::path> save_path;
  std::vector<base::DialogRequest> asked;

  void emit_json(std::string_view, std::string_view) override {}
  std::optional<fs::path> ask(const base::DialogRequest& request) override {
    asked.push_back(request);
    return save_path;
  }
  bool has_window(std::string_view) override { return false; }
  void window_action(std::string_view, webhost::WindowAction) override {}
  bool is_maximized(std::string_view) override { return false; }
  void exit(int) override {}
};

class InstanceCommands : public testing_support::TempHome {
 protected:
  // Sends one command through the table as a page would and returns its answer. The reply is
  // shared between this function and the dispatcher, so the command can still reach it from
  // another thread.
  Answer call(const std::string& command, Json args = Json::object()) {
    auto reply = std::make_shared<WaitingReply>();
    EXPECT_TRUE(
        commands::launcher_commands().dispatch({.command = command, .args = std::move(args), .reply = reply}, app_))
        << command;
    return reply->wait();
  }

  // New for each test, so `asked` starts empty and `save_path` unset.
  PageApp app_;
};

// Needs no home, as it reads the table and runs no command.
TEST(InstanceCommandTable, EveryCommandHasItsKind) {
  const auto& table = commands::launcher_commands();
  const std::vector<std::pair<std::string, CommandKind>> kinds = {
      {"create_instance", CommandKind::async},
      {"get_instances", CommandKind::async},
      {"update_instance_core", CommandKind::async},
      {"save_instance_settings", CommandKind::async},
      {"rename_instance", CommandKind::sync},
      {"unlink_modpack", CommandKind::async},
      {"list_instance_folders", CommandKind::async},
      {"delete_instance", CommandKind::async},
      {"repair_core", CommandKind::async},
      {"list_worlds", CommandKind::async},
      {"get_last_world", CommandKind::sync},
      {"update_last_world", CommandKind::sync},
      {"backup_instance_zip", CommandKind::async},
      {"open_folder", CommandKind::async},
      {"open_launcher_data_folder", CommandKind::async},
      {"load_servers", CommandKind::sync},
      {"add_recent_server", CommandKind::sync},
      {"update_server_last_played", CommandKind::sync},
      {"import_servers_from_dat", CommandKind::sync},
      {"ping_server", CommandKind::async},
  };
  for (const auto& [name, kind] : kinds) EXPECT_EQ(table.kind(name), kind) << name;
}

TEST_F(InstanceCommands, CreateEditListBackUpAndDeleteWithCyrillicNames) {
  // The id comes from the name: in "Сборка №1" the space and the sign together turn into one
  // underscore, which gives "Сборка_1". The second instance has the same name and gets "_2" at its
  // end.
  const Json made = {
      {"name", "Сборка №1"}, {"gameVersion", "1.20.1"}, {"loader", "fabric"}, {"loaderVersion", "0.15.7"}};
  const auto first = call("create_instance", made);
  Json with_null_icon = made;
  // A null icon has to be taken as one that was left out, not refused as a wrong type.
  with_null_icon["icon"] = nullptr;
  const auto second = call("create_instance", with_null_icon);
  ASSERT_TRUE(first.ok && second.ok) << first.value << second.value;
  EXPECT_EQ(first.value, "Сборка_1");
  EXPECT_EQ(second.value, "Сборка_1_2");

  // Renaming changes the shown name alone. The id stays "Сборка_1", and the calls below go on
  // using it.
  EXPECT_TRUE(call("rename_instance", {{"id", "Сборка_1"}, {"newName", "Новое имя"}}).ok);
  EXPECT_TRUE(call("update_instance_core",
                   {{"id", "Сборка_1"}, {"gameVersion", "1.21"}, {"loader", "vanilla"}, {"loaderVersion", ""}})
                  .ok);
  const auto settings =
      call("save_instance_settings",
           {{"id", "Сборка_1"}, {"settings", {{"override_global", true}, {"ram_mb", 4096}, {"jvm_args", ""}}}});
  EXPECT_TRUE(settings.ok) << settings.value;
  const auto listed = call("get_instances");
  ASSERT_TRUE(listed.ok);
  ASSERT_EQ(listed.value.size(), 2u);
  // Looks the instance up by its id, so the order of the list isn't assumed.
  for (const auto& instance : listed.value)
    if (instance["id"] == "Сборка_1") {
      EXPECT_EQ(instance["name"], "Новое имя");
      EXPECT_EQ(instance["game_version"], "1.21");
      EXPECT_EQ(instance["settings"]["ram_mb"], 4096);
      // This setting wasn't sent above, so it shows that a missing one is filled with its default.
      EXPECT_EQ(instance["settings"]["use_discrete_gpu"], false);
    }

  write(
      config::data_root_dir() / "instances" / base::to_path("Сборка_1") / "saves" / base::to_path("Мир") / "level.dat",
      "x");
  // From here on the save dialog answers with this path; the backup would otherwise end as
  // cancelled.
  app_.save_path = home() / base::to_path("резерв.zip");
  const auto backup = call("backup_instance_zip", {{"instanceId", "Сборка_1"}});
  ASSERT_TRUE(backup.ok) << backup.value;
  // The answer is the path of the written file as text, and it is compared as a path so that the
  // kind of slash doesn't matter.
  EXPECT_EQ(base::to_path(backup.value.get<std::string>()), home() / base::to_path("резерв.zip"));
  ASSERT_EQ(app_.asked.size(), 1u);
  EXPECT_EQ(app_.asked[0].title, "Сохранить резервную копию сборки");
  // The suggested name is built from the id, not from the new name.
  EXPECT_EQ(app_.asked[0].default_name, "Сборка_1-backup.zip");

  EXPECT_TRUE(call("delete_instance", {{"id", "Сборка_1"}}).ok);
  const auto remaining = call("get_instances");
  ASSERT_EQ(remaining.value.size(), 1u);
  // The id must match in full: "Сборка_1" is also the beginning of "Сборка_1_2", which has to
  // stay.
  EXPECT_EQ(remaining.value[0]["id"], "Сборка_1_2");
  EXPECT_TRUE(fs::exists(home() / base::to_path("резерв.zip")));
}

TEST_F(InstanceCommands, FailuresReachThePageInTheirWords) {
  // The wording depends on where a command fails. Arguments are checked before the instance is
  // looked for: "a" doesn't exist, yet the errors are about the missing field and key. The backup
  // says "Отменено" since no `save_path` is set and the dialog comes before the lookup. An IP of
  // two spaces counts as empty.
  const std::vector<std::tuple<std::string, Json, std::string>> cases = {
      {"rename_instance", {{"id", "nobody"}, {"newName", "x"}}, "Custom: Сборка не найдена"},
      {"update_instance_core",
       {{"id", ".."}, {"gameVersion", "1"}, {"loader", "v"}, {"loaderVersion", ""}},
       "Custom: Сборка не найдена"},
      {"save_instance_settings",
       {{"id", "a"}, {"settings", Json::object()}},
       "invalid args `settings` for command `save_instance_settings`: missing field `override_global`"},
      {"rename_instance",
       {{"id", "a"}},
       "invalid args `newName` for command `rename_instance`: command rename_instance missing required key newName"},
      {"repair_core", {{"id", "nobody"}}, "Custom: Ошибка чтения сборки"},
      {"add_recent_server", {{"ip", "  "}, {"name", ""}}, "IP не может быть пустым"},
      {"backup_instance_zip", {{"instanceId", "nobody"}}, "Отменено"},
      {"open_folder", {{"id", "../.."}}, "Custom: Недопустимый идентификатор сборки: ../.."},
      {"update_last_world",
       {{"instanceId", "a\\b"}, {"worldName", "w"}},
       "Custom: Недопустимый идентификатор сборки: a\\b"},
  };
  for (const auto& [command, args, text] : cases) {
    const auto answer = call(command, args);
    EXPECT_FALSE(answer.ok) << command;
    EXPECT_EQ(answer.value, text) << command;
  }
  // With a path chosen, the same command now gets past the dialog, and the missing instance
  // becomes the error.
  app_.save_path = home() / "x.zip";
  EXPECT_EQ(call("backup_instance_zip", {{"instanceId", "nobody"}}).value, "Сборка не найдена");
  // The target must not be created for a backup that had nothing to pack.
  EXPECT_FALSE(fs::exists(home() / "x.zip"));
}

TEST_F(InstanceCommands, EmptyAnswersForWhatIsNotThere) {
  // Asking about something that isn't there succeeds with an empty list, null or 0. For the last
  // world, a missing id, a null one and an unknown one all give null. `list_worlds` answers
  // "../.." with an empty list, whereas `open_folder` refuses the same id with an error.
  const std::vector<std::tuple<std::string, Json, Json>> cases = {
      {"get_instances", Json::object(), Json::array()},
      {"list_instance_folders", {{"id", "nobody"}}, Json::array()},
      {"list_worlds", {{"instanceId", "../.."}}, Json::array()},
      {"get_last_world", Json::object(), nullptr},
      {"get_last_world", {{"instanceId", nullptr}}, nullptr},
      {"get_last_world", {{"instanceId", "nobody"}}, nullptr},
      {"load_servers", {{"instanceId", ""}}, Json::array()},
      {"unlink_modpack", {{"id", "nobody"}}, nullptr},
      {"import_servers_from_dat", Json::object(), 0},
  };
  for (const auto& [command, args, expected] : cases) {
    const auto answer = call(command, args);
    EXPECT_TRUE(answer.ok) << command << " " << answer.value;
    EXPECT_EQ(answer.value, expected) << command << " " << args;
  }
}

}  // namespace
