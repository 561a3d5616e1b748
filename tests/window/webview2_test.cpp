// The Win32 host's browser view under Wine, against a stand-in runtime (view_standin/): the host's own
// WebView2 code, with the runtime's side played by the stand-in and the page's by each test. A test reacts
// to what the runtime was asked (its log of calls) and to what the host delivered to a page, and ends by
// closing the main window, so that the program's message loop, and the test, end.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "host.hpp"
#include "page_scripts.hpp"
#include "view_standin/standin.hpp"
#include "webhost/config.hpp"
#include "wide.hpp"

namespace {

using page_scripts::literal_after;
using webhost::Json;
using namespace webhost::win32;

constexpr wchar_t main_title[] = L"Окно вида";

// ---- The page's side

Json state_of(HWND parent) { return Json::parse(standin_state(parent)); }
std::string calls() { return standin_calls(); }
bool called(std::string_view line) { return calls().find(line) != std::string::npos; }

// The secret that the bridge script of the page's current document holds; empty when it ran none.
std::string secret_of(HWND parent) {
  const auto document = state_of(parent).value("document", Json());
  return document.is_string() ? literal_after(document.get<std::string>(), "const secret = ") : std::string();
}

void invoke(HWND parent, int id, const std::string& command, Json args = Json::object()) {
  const Json message = {{"kind", "invoke"}, {"id", id}, {"command", command}, {"args", std::move(args)}};
  EXPECT_TRUE(standin_post(parent, (secret_of(parent) + message.dump()).c_str())) << "the page has no document";
}

// Ends the run: the program ends once its main window has closed.
void close_main(HWND parent) { PostMessageW(parent, WM_CLOSE, 0, 0); }

// What one test does when the runtime reports a call or the host delivers a message to a page.
struct Steps {
  std::function<void(const std::string& call)> call = [](const std::string&) {};
  std::function<void(HWND parent, const Json& message)> message;
};
Steps* current = nullptr;

void watched(const char* line) { current->call(line); }

// The host reaches a page by a script that hands its message to the function the bridge made, or by posting
// the message itself. A script that names another function than the document's is one the page never hears.
void received(HWND parent, const char* kind, const char* text) {
  if (std::string_view(kind) == "message") {
    auto posted = Json::parse(text);
    current->message(parent, posted.is_string() ? Json::parse(posted.get<std::string>()) : posted);
    return;
  }
  const auto secret = secret_of(parent);
  const std::string script = text;
  if (secret.empty() || script.find("__pellisar_deliver_" + secret) == std::string::npos) {
    ADD_FAILURE() << "a message the page cannot hear, as its document has no bridge: " << script.substr(0, 200);
    return close_main(parent);
  }
  current->message(parent, page_scripts::delivered_message(script));
}

bool is_loaded(const Json& message, std::string_view label = "main") {
  return message.value("event", "") == "pellisar://window-loaded" && message["payload"]["label"] == label;
}
bool is_reply(const Json& message, int id) { return message.value("kind", "") == "reply" && message["id"] == id; }

// ---- The program's side

std::string echo(std::string text) { return text; }

webhost::AppConfig test_config() {
  webhost::AppConfig config;
  config.product_name = "pellisar-view-test";
  config.identifier = "com.vindral.pellisar-view-test";
  webhost::WindowOptions main;
  main.label = "main";
  main.title = platform::windows::to_utf8(main_title);
  config.windows = {main};
  webhost::grant(config.permissions, "window", {"create", "close"}, {"main"});
  return config;
}

// Runs the window program on the stand-in runtime until its main window closes; gives its exit code.
int run(Steps& given) {
  current = &given;
  standin_watch(watched);
  standin_receive(received);
  webhost::CommandTable table;
  table.sync("echo", echo, "text");
  const auto runtime = GetModuleHandleW(L"pellisar-view-standin.dll");
  const auto made = [runtime](HWND parent, const ViewSetup& setup, ViewEvents& events) {
    return create_browser_view_with(runtime, parent, setup, events);
  };
  const int code = run_app(test_config(), table, {}, {}, made);
  standin_watch(nullptr);
  standin_receive(nullptr);
  return code;
}

// ---- The tests

// Each test starts on a runtime that remembers nothing of the one before.
class WebView2 : public testing::Test {
 protected:
  void SetUp() override { standin_reset(); }
};

TEST_F(WebView2, APageMessageReachesTheCommandsAndItsAnswerComesBack) {
  Steps steps;
  bool answered = false;
  steps.message = [&](HWND parent, const Json& message) {
    if (is_loaded(message)) {
      invoke(parent, 1, "echo", {{"text", "привет"}});
    } else if (is_reply(message, 1)) {
      answered = true;
      EXPECT_EQ(message.value("ok", false), true) << message.dump();
      EXPECT_EQ(message.value("value", Json()), "привет") << message.dump();
      close_main(parent);
    }
  };
  EXPECT_EQ(run(steps), 0);
  EXPECT_TRUE(answered);
  EXPECT_TRUE(called("AddWebResourceRequestedFilter http://pellisar.localhost/*")) << calls();
}

}  // namespace
