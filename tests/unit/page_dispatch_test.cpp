#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "main/app_context.hpp"
#include "webhost/backend.hpp"
#include "webhost/config.hpp"

namespace {

using webhost::Json;
using webhost::PageOrigin;

struct Answer {
  bool ok = false;
  Json value;
};

// Records what the shared dispatch asks of a back end.
class RecordingBackend final : public webhost::Backend {
 public:
  class Recorder final : public webhost::Reply {
   public:
    Recorder(RecordingBackend& backend, Json id) : backend_(backend), id_(std::move(id)) {}
    void resolve(const base::OrderedJson& value) override { backend_.answers[id_.dump()] = {true, value}; }
    void reject(const Json& value) override { backend_.answers[id_.dump()] = {false, value}; }

   private:
    RecordingBackend& backend_;
    Json id_;
  };

  std::shared_ptr<webhost::Reply> reply_to(std::string_view, const Json& id) override {
    return std::make_shared<Recorder>(*this, id);
  }
  void emit_json(std::string_view event, std::string_view payload) override {
    events.push_back({"*", std::string(event), Json::parse(payload)});
  }
  void emit_to(std::string_view label, std::string_view event, std::string_view payload) override {
    events.push_back({std::string(label), std::string(event), Json::parse(payload)});
  }
  std::optional<std::filesystem::path> ask(const base::DialogRequest&) override { return std::nullopt; }
  bool has_window(std::string_view label) override { return windows.contains(std::string(label)); }
  void window_action(std::string_view label, webhost::WindowAction action) override {
    actions.emplace_back(label, action);
  }
  bool is_maximized(std::string_view) override { return false; }
  void exit(int) override {}
  void create_window(const webhost::WindowOptions& options) override { created.push_back(options); }
  std::vector<std::string> window_labels() override { return {windows.begin(), windows.end()}; }
  base::Result<Json> window_state(std::string_view, webhost::WindowState state) override {
    return state == webhost::WindowState::visible;
  }
  base::Result<void> set_size(std::string_view, const webhost::Extent& size) override {
    sizes.push_back(size);
    return {};
  }
  base::Result<void> set_position(std::string_view, const webhost::Point&) override { return {}; }
  base::Result<void> register_shortcut(const webhost::Accelerator& accelerator, std::string text,
                                       std::string label) override {
    shortcuts.push_back({canonical_text(accelerator), text, label});
    return {};
  }
  base::Result<void> unregister_shortcut(const webhost::Accelerator&) override { return {}; }
  bool is_shortcut_registered(const webhost::Accelerator&) override { return false; }

  struct Event {
    std::string to;
    std::string name;
    Json payload;
    bool operator==(const Event&) const = default;
  };
  std::set<std::string> windows = {"main", "qv-overlay"};
  std::map<std::string, Answer> answers;  // by id
  std::vector<Event> events;
  std::vector<std::pair<std::string, webhost::WindowAction>> actions;
  std::vector<webhost::WindowOptions> created;
  std::vector<webhost::Extent> sizes;
  std::vector<std::vector<std::string>> shortcuts;
};

class PageDispatch : public ::testing::Test {
 protected:
  PageDispatch() {
    table.sync(
        "echo", [](std::string text) { return text; }, "text");
    table.sync("window_is_maximized", [](webhost::App& app) { return app.is_maximized("main"); });
  }

  Answer send(const Json& message, std::string_view window = "main", PageOrigin origin = PageOrigin::own_pages) {
    webhost::handle_page_message(window, origin, message.dump(), context, table, host_commands, backend);
    return backend.answers[message["id"].dump()];
  }

  Answer call(std::string command, Json args = Json::object(), std::string_view window = "main",
              PageOrigin origin = PageOrigin::own_pages) {
    return send({{"kind", "invoke"}, {"id", ++id}, {"command", std::move(command)}, {"args", std::move(args)}}, window,
                origin);
  }

  webhost::EmbeddedAssets assets;
  webhost::AppConfig context = launcher::build_application_context(assets).value();
  webhost::CommandTable table;
  webhost::HostCommands host_commands;
  RecordingBackend backend;
  int id = 0;
};

TEST_F(PageDispatch, LauncherCommandsAnswerAndUnknownOnesAreNotFound) {
  const auto echo = call("echo", {{"text", "привет"}});
  EXPECT_TRUE(echo.ok);
  EXPECT_EQ(echo.value, "привет");
  const auto missing = call("echo");
  EXPECT_FALSE(missing.ok);
  EXPECT_EQ(missing.value, "invalid args `text` for command `echo`: command echo missing required key text");
  for (const auto* name : {"Echo", "echo ", "plugin:menu|new", "plugin:nothing|at_all"}) {
    const auto unknown = call(name);
    EXPECT_FALSE(unknown.ok) << name;
    EXPECT_TRUE(unknown.value.get<std::string>().starts_with("Command") ||
                unknown.value.get<std::string>().find("not allowed") != std::string::npos)
        << unknown.value;
  }
  EXPECT_EQ(call("Echo").value, "Command Echo not found");
  EXPECT_EQ(call("plugin:menu|new").value, "Command plugin:menu|new not found") << "granted, but no page calls it";
}

TEST_F(PageDispatch, NothingRunsForARemotePage) {
  for (const auto* name : {"echo", "plugin:event|emit", "plugin:app|version"}) {
    const auto answer = call(name, {{"text", "x"}, {"event", "e"}}, "velk-ms-oauth", PageOrigin::remote);
    EXPECT_FALSE(answer.ok) << name;
    EXPECT_NE(answer.value.get<std::string>().find("not allowed"), std::string::npos) << answer.value;
  }
  EXPECT_TRUE(backend.events.empty());
}

TEST_F(PageDispatch, FrameworkCommandsNeedTheirGrant) {
  EXPECT_EQ(call("plugin:app|version").value, "1.0.9-beta.7");
  const auto refused = call("plugin:global-shortcut|unregister_all");
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(refused.value, "Command plugin:global-shortcut|unregister_all not allowed by ACL");
  EXPECT_FALSE(call("plugin:window|set_always_on_top", {{"label", "qv-overlay"}}, "qv-overlay").ok);
  EXPECT_FALSE(call("plugin:app|version", {}, "settings").ok) << "a window without a grant";
}

TEST_F(PageDispatch, EventsGoToAllWindowsOrToTheNamedOne) {
  EXPECT_TRUE(call("plugin:event|emit", {{"event", "profiles_updated"}}).ok);
  EXPECT_TRUE(call("plugin:event|emit_to", {{"target", "qv-overlay"}, {"event", "a"}, {"payload", 1}}).ok);
  EXPECT_TRUE(
      call("plugin:event|emit_to", {{"target", {{"kind", "WebviewWindow"}, {"label", "main"}}}, {"event", "b"}}).ok);
  EXPECT_FALSE(call("plugin:event|emit_to", {{"event", "c"}}).ok);
  EXPECT_FALSE(call("plugin:event|emit", {{"payload", 1}}).ok);
  using Event = RecordingBackend::Event;
  EXPECT_EQ(backend.events,
            (std::vector<Event>{{"*", "profiles_updated", nullptr}, {"qv-overlay", "a", 1}, {"main", "b", nullptr}}));
}

TEST_F(PageDispatch, WindowCommandsActOnTheLabelOrTheCaller) {
  EXPECT_TRUE(call("plugin:window|hide", {{"label", "qv-overlay"}}).ok);
  EXPECT_TRUE(call("plugin:window|set_focus", {}, "qv-overlay").ok);
  const auto absent = call("plugin:window|show", {{"label", "velk-ms-oauth"}});
  EXPECT_FALSE(absent.ok);
  EXPECT_EQ(absent.value, "window `velk-ms-oauth` not found");
  EXPECT_EQ(backend.actions,
            (std::vector<std::pair<std::string, webhost::WindowAction>>{{"qv-overlay", webhost::WindowAction::hide},
                                                                        {"qv-overlay", webhost::WindowAction::focus}}));
  EXPECT_TRUE(call("plugin:window|set_size",
                   {{"label", "qv-overlay"}, {"value", {{"Physical", {{"width", 300}, {"height", 90}}}}}})
                  .ok);
  ASSERT_EQ(backend.sizes.size(), 1u);
  EXPECT_EQ(backend.sizes[0].unit, webhost::PixelUnit::physical);
  EXPECT_EQ(call("plugin:window|is_visible", {{"label", "main"}}).value, true);
}

TEST_F(PageDispatch, NewWindowsAreCreatedOnceByLabel) {
  EXPECT_TRUE(call("plugin:webview|create_webview_window",
                   {{"options", {{"label", "velk-ms-oauth"}, {"url", "https://login.example/"}, {"center", true}}}})
                  .ok);
  ASSERT_EQ(backend.created.size(), 1u);
  EXPECT_EQ(backend.created[0].url, "https://login.example/");
  EXPECT_TRUE(backend.created[0].center);
  const auto twice = call("plugin:window|create", {{"options", {{"label", "qv-overlay"}}}});
  EXPECT_FALSE(twice.ok);
  EXPECT_EQ(twice.value, "a window labelled `qv-overlay` already exists");
  EXPECT_FALSE(call("plugin:window|create", {{"options", {{"url", "index.html"}}}}).ok);
  // Pages that wait for the notice instead of the call hear the refusals too.
  using Event = RecordingBackend::Event;
  EXPECT_EQ(backend.events,
            (std::vector<Event>{{"*",
                                 "pellisar://window-error",
                                 {{"label", "qv-overlay"}, {"error", "a window labelled `qv-overlay` already exists"}}},
                                {"*",
                                 "pellisar://window-error",
                                 {{"label", nullptr}, {"error", "invalid window options: a window needs a label"}}}}));
}

TEST_F(PageDispatch, ShortcutsAreRegisteredUnderThePagesSpelling) {
  EXPECT_TRUE(call("plugin:global-shortcut|register", {{"shortcuts", {"Alt+Backquote"}}}).ok);
  for (const Json& bad : {Json{{"shortcuts", {"Alt+Nothing"}}}, Json{{"shortcuts", {"Alt+A", 5}}},
                          Json{{"shortcuts", "Alt+A"}}, Json::object()})
    EXPECT_FALSE(call("plugin:global-shortcut|register", bad).ok) << bad;
  EXPECT_EQ(backend.shortcuts, (std::vector<std::vector<std::string>>{{"Alt+Backquote", "Alt+Backquote", "main"}}));
}

TEST_F(PageDispatch, OpenerRefusesAddressesOutsideItsScope) {
  for (const auto* url : {"file:///etc/passwd", "javascript:alert(1)", "smb://host/share"}) {
    const auto answer = call("plugin:opener|open_url", {{"url", url}});
    EXPECT_FALSE(answer.ok) << url;
    EXPECT_EQ(answer.value, std::string("Not allowed to open url ") + url);
  }
  EXPECT_FALSE(call("plugin:opener|open_path", {{"path", "/no/such/folder/at/all"}}).ok);
}

TEST_F(PageDispatch, HostCommandsComeBeforeTheTable) {
  host_commands = [](webhost::Call& c, webhost::App&) {
    if (c.command != "echo") return false;
    c.reply->resolve("from the host");
    return true;
  };
  EXPECT_EQ(call("echo", {{"text", "x"}}).value, "from the host");
}

}  // namespace
