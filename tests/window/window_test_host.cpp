// pellisar-window-test-host: the launcher's configuration and command table in a real window, with
// the test page and a few commands of its own for the page to report through. Each check the page
// runs becomes one line on standard output: "ok - NAME" or "not ok - NAME: WHY".

#include <glib.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/tasks.hpp"
#include "commands/commands.hpp"
#include "main/app_context.hpp"
#include "platform/system.hpp"
#include "webhost/run.hpp"
#include "window_test_pages.hpp"

namespace {

std::atomic<int> touches{0};

std::string setting(const char* name) { return platform::environment(name).value_or(""); }

struct Helper {
  std::vector<std::string> arguments;
  // xdotool's window search fails now and then when a window goes away while it looks.
  int attempts = 1;
};

bool run_helper(const Helper& helper, std::string& failure) {
  std::vector<char*> argv;
  for (const auto& argument : helper.arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  for (int attempt = 0; attempt < helper.attempts; ++attempt) {
    GError* error = nullptr;
    gint status = 0;
    if (!g_spawn_sync(nullptr, argv.data(), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, nullptr, nullptr, &status,
                      &error)) {
      failure = error->message;
      g_error_free(error);
      return false;
    }
    if (status == 0) return true;
  }
  failure = helper.arguments.front() + " failed";
  return false;
}

// A worker's task, or the call's refusal when none can start.
void on_worker(const std::shared_ptr<webhost::Reply>& reply, std::function<void()> task) {
  if (auto started = base::spawn(std::move(task)); !started) reply->reject(started.error().display());
}

// Runs helper programs one after another on a worker, so that the window keeps drawing meanwhile.
void run_helpers(std::shared_ptr<webhost::Reply> reply, std::vector<Helper> helpers) {
  on_worker(reply, [reply, helpers = std::move(helpers)] {
    std::string failure;
    for (const auto& helper : helpers)
      if (!run_helper(helper, failure)) return reply->reject(failure);
    reply->resolve(nullptr);
  });
}

bool test_commands(webhost::Call& call, webhost::App& app) {
  const auto& name = call.command;
  const auto text = [&](const char* key) { return call.args.value(key, std::string()); };
  if (name == "test_report") {
    const bool ok = call.args.value("ok", false);
    if (text("name") == "planned" || text("name") == "done")
      std::printf("# %s %s\n", text("name").c_str(), text("detail").c_str());
    else if (ok)
      std::printf("ok - %s\n", text("name").c_str());
    else
      std::printf("not ok - %s: %s\n", text("name").c_str(), text("detail").c_str());
    std::fflush(stdout);
    call.reply->resolve(nullptr);
  } else if (name == "test_touch") {
    ++touches;
    call.reply->resolve(nullptr);
  } else if (name == "test_touches") {
    call.reply->resolve(touches.load());
  } else if (name == "test_emit") {
    // From a worker, as the launcher's long commands emit their progress.
    on_worker(call.reply,
              [&app, reply = call.reply, event = text("event"), payload = call.args.value("payload", base::Json())] {
                app.emit(event, payload);
                reply->resolve(nullptr);
              });
  } else if (name == "test_asset_path") {
    call.reply->resolve(setting("PELLISAR_TEST_ASSET"));
  } else if (name == "test_unreadable_path") {
    call.reply->resolve(setting("PELLISAR_TEST_UNREADABLE"));
  } else if (name == "test_remote_origin") {
    call.reply->resolve(setting("PELLISAR_TEST_REMOTE"));
  } else if (name == "test_screenshot") {
    const auto target = setting("PELLISAR_TEST_SCREENSHOT");
    if (target.empty()) return call.reply->resolve(nullptr), true;
    run_helpers(call.reply, {{{"import", "-window", "root", target}}});
  } else if (name == "test_press_keys") {
    run_helpers(call.reply, {{{"xdotool", "key", text("keys")}}});
  } else if (name == "test_answer_dialog") {
    // Waits until the dialog shows and has the keyboard, types a path into its location field when
    // one is given (`type` takes the rest of its command line), then presses the keys.
    std::vector<std::string> find = {"xdotool",     "search",         "--sync", "--onlyvisible", "--name",
                                     text("title"), "windowactivate", "--sync", "windowfocus",   "--sync"};
    if (!text("path").empty()) find.insert(find.end(), {"key", "ctrl+l", "type", "--delay", "1", text("path")});
    std::vector<std::string> press = {"xdotool", "key"};
    for (const auto& key : call.args.value("keys", std::vector<std::string>{})) press.push_back(key);
    run_helpers(call.reply, {{find, 3}, {press}});
  } else if (name == "test_next_opened") {
    // The stand-in for the system's handler writes each address it is given into this pipe.
    on_worker(call.reply, [reply = call.reply, pipe = setting("PELLISAR_TEST_OPENED")] {
      std::ifstream opened(pipe);
      std::string address;
      std::getline(opened, address);
      reply->resolve(address);
    });
  } else if (name == "test_folder") {
    call.reply->resolve(setting("PELLISAR_TEST_FOLDER"));
  } else {
    return false;
  }
  return true;
}

}  // namespace

int main() {
  auto context = launcher::build_application_context(embedded::window_test_pages());
  if (!context) {
    std::fprintf(stderr, "%s\n", context.error().inner().c_str());
    return 101;
  }
  context->windows.front().url = "index.html?selftest=main";
  // The checks read the asset protocol's answers with fetch, which the pages themselves never do.
  auto& policy = context->content_security_policy;
  const std::string_view connect = "connect-src 'self'";
  if (const auto at = policy.find(connect); at != std::string::npos)
    policy.insert(at + connect.size(), " " + webhost::asset_origin());
  const int code = webhost::run_window_app(*context, commands::launcher_commands(), {}, test_commands);
  std::fflush(stdout);
  std::_Exit(code);
}
