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

#include "base/paths.hpp"
#include "base/text.hpp"
#include "host.hpp"
#include "page_scripts.hpp"
#include "view_standin/standin.hpp"
#include "view_test_pages.hpp"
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
int times_called(std::string_view line) {
  const auto log = calls();
  int count = 0;
  for (auto at = log.find(line); at != std::string::npos; at = log.find(line, at + 1)) ++count;
  return count;
}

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

HWND main_window() { return FindWindowW(L"PellisarWindow", main_title); }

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
  config.assets = &embedded::view_test_pages();
  webhost::grant(config.permissions, "window", {"create", "close"}, {"main"});
  return config;
}

// Runs the window program on the stand-in runtime until its main window closes; gives its exit code.
int run(Steps& given, const std::function<void(webhost::AppConfig&)>& adjust = {}) {
  current = &given;
  standin_watch(watched);
  standin_receive(received);
  webhost::CommandTable table;
  table.sync("echo", echo, "text");
  const auto runtime = GetModuleHandleW(L"pellisar-view-standin.dll");
  const auto made = [runtime](HWND parent, const ViewSetup& setup, ViewEvents& events) {
    return create_browser_view_with(runtime, parent, setup, events);
  };
  auto config = test_config();
  if (adjust) adjust(config);
  const int code = run_app(config, table, {}, {}, made);
  standin_watch(nullptr);
  standin_receive(nullptr);
  return code;
}

// A page that, once loaded, runs `then`; after it, one round trip shows that the program still answers, and
// closes the main window.
void once_loaded(Steps& given, std::function<void(HWND)> then) {
  given.message = [then = std::move(then), loads = 0](HWND parent, const Json& message) mutable {
    if (is_loaded(message) && ++loads == 1) {
      then(parent);
      invoke(parent, 99, "echo", {{"text", "ещё здесь"}});
    } else if (is_reply(message, 99)) {
      EXPECT_EQ(message.value("value", Json()), "ещё здесь") << message.dump();
      close_main(parent);
    }
  };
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
      // The page's own files come from the program, through a stream the view reads to its end.
      const auto page = Json::parse(standin_request(parent, "http://pellisar.localhost/index.html"));
      EXPECT_EQ(page.value("status", 0), 200) << page.dump();
      EXPECT_EQ(page.value("length", 0), TEST_PAGE_SIZE) << page.dump();
      EXPECT_NE(page.value("headers", "").find("text/html"), std::string::npos) << page.dump();
      EXPECT_EQ(standin_request(parent, "https://example.invalid/"), std::string("null"));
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

TEST_F(WebView2, NavigatesOnlyOnceTheBridgeScriptIsReady) {
  standin_answer("AddScriptToExecuteOnDocumentCreated", S_OK, TRUE);
  Steps steps;
  steps.call = [](const std::string& call) {
    if (!call.starts_with("AddScriptToExecuteOnDocumentCreated")) return;
    EXPECT_EQ(call, "AddScriptToExecuteOnDocumentCreated");
    EXPECT_FALSE(called("Navigate ")) << "navigated before the bridge script was ready:\n" << calls();
    standin_release("AddScriptToExecuteOnDocumentCreated");
  };
  once_loaded(steps, [](HWND parent) { EXPECT_FALSE(secret_of(parent).empty()) << calls(); });
  EXPECT_EQ(run(steps), 0);
  EXPECT_FALSE(called(" ran 0 of ")) << calls();
}

TEST_F(WebView2, FilesDraggedOntoTheViewReachThePageAsDragEventsAndTheirPaths) {
  wchar_t temporary[MAX_PATH];
  GetTempPathW(MAX_PATH, temporary);
  const auto file = std::filesystem::path(temporary) / L"перетащенный файл.txt";
  std::ofstream(file) << "x";
  Steps steps;
  int dropped = 0;
  Json page_events;
  steps.message = [&](HWND parent, const Json& message) {
    if (is_loaded(message)) {
      const std::wstring paths = file.wstring() + L'\0';
      // Dragged over the page and away, then over it again and let go.
      EXPECT_EQ(standin_drag(parent, paths.c_str(), {30, 30}, FALSE), 0) << calls();
      EXPECT_NE(standin_drop(parent, paths.c_str(), {40, 50}), 0) << calls();
      invoke(parent, 1, "echo", {{"text", "после"}});
    } else if (message.value("event", "") == "pellisar://drag-drop") {
      ++dropped;
      EXPECT_EQ(message["payload"]["paths"], Json::array({platform::windows::to_utf8(file.wstring())}))
          << message.dump();
      EXPECT_EQ(message["payload"]["position"], Json({{"x", 40}, {"y", 50}})) << message.dump();
    } else if (is_reply(message, 1)) {
      page_events = state_of(parent)["dragEvents"];
      close_main(parent);
    }
  };
  EXPECT_EQ(run(steps), 0);
  EXPECT_EQ(dropped, 1) << "one drop event before the next answer:\n" << calls();
  // The page's own drag events, as the view gives them to a page on every system.
  EXPECT_EQ(page_events, Json({"dragenter", "dragover", "dragleave", "dragenter", "dragover", "drop"})) << calls();
  std::filesystem::remove(file);
}

TEST_F(WebView2, AWindowClosedWhileItsEnvironmentIsMadeIsLeftAlone) {
  Steps steps;
  steps.call = [](const std::string& call) {
    if (call.starts_with("CreateCoreWebView2EnvironmentWithOptions ") &&
        times_called("CreateCoreWebView2EnvironmentWithOptions ") == 2) {
      const auto second = FindWindowW(L"PellisarWindow", L"Второе");
      if (!second) {
        ADD_FAILURE() << "the second window is not there:\n" << calls();
        return close_main(main_window());
      }
      SendMessageW(second, WM_CLOSE, 0, 0);
      // The runtime completes the environment after the window has gone.
      EXPECT_EQ(standin_release("CreateCoreWebView2EnvironmentWithOptions"), 1);
      invoke(main_window(), 99, "echo", {{"text", "ещё здесь"}});
    }
  };
  steps.message = [](HWND parent, const Json& message) {
    if (is_loaded(message)) {
      standin_answer("CreateCoreWebView2EnvironmentWithOptions", S_OK, TRUE);
      invoke(parent, 1, "plugin:window|create",
             {{"options", {{"label", "second"}, {"title", "Второе"}, {"url", "index.html"}}}});
    } else if (is_reply(message, 99)) {
      close_main(parent);
    }
  };
  EXPECT_EQ(run(steps), 0);
  EXPECT_EQ(times_called("the environment is made"), 2) << calls();
  EXPECT_FALSE(called("a controller was asked for a window that is gone")) << calls();
  EXPECT_EQ(times_called("CreateCoreWebView2Controller"), 1) << calls();
}

TEST_F(WebView2, ClosingTheMainWindowWhileItsViewIsMadeEndsTheProgramQuietly) {
  standin_answer("CreateCoreWebView2Controller", S_OK, TRUE);
  Steps steps;
  steps.call = [](const std::string& call) {
    if (call == "CreateCoreWebView2Controller") SendMessageW(main_window(), WM_CLOSE, 0, 0);
  };
  steps.message = [](HWND, const Json&) {};
  EXPECT_EQ(run(steps), 0) << calls();
  // The runtime ended the creation with E_ABORT inside DestroyWindow.
  EXPECT_TRUE(called("the view's window went while its controller was being made")) << calls();
}

// A page whose first load sees one of the view's processes end, and that, loaded again, still reaches the
// commands. The host must have done something about it by the time the runtime's report has been handled.
void recovers_from(Steps& given, COREWEBVIEW2_PROCESS_FAILED_KIND kind) {
  given.call = [](const std::string& call) {
    if (call != "ProcessFailed raised") return;
    if (!called("Reload") && times_called("Navigate ") < 2 &&
        times_called("CreateCoreWebView2EnvironmentWithOptions ") < 2) {
      ADD_FAILURE() << "the host did nothing about the ended process:\n" << calls();
      close_main(main_window());
    }
  };
  given.message = [kind, loads = 0](HWND parent, const Json& message) mutable {
    if (is_loaded(message) && ++loads == 1) {
      EXPECT_TRUE(standin_fail_process(parent, kind));
    } else if (is_loaded(message)) {
      const auto state = state_of(parent);
      EXPECT_TRUE(state["made"] == true && state["closed"] == false) << state.dump();
      invoke(parent, 1, "echo", {{"text", "снова"}});
    } else if (is_reply(message, 1)) {
      EXPECT_EQ(message.value("value", Json()), "снова");
      close_main(parent);
    }
  };
}

TEST_F(WebView2, ARendererThatEndsIsReloaded) {
  Steps steps;
  recovers_from(steps, COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED);
  EXPECT_EQ(run(steps), 0);
  EXPECT_EQ(times_called("document http://pellisar.localhost/"), 2) << calls();
  EXPECT_EQ(times_called("CreateCoreWebView2Controller"), 1) << calls();
}

TEST_F(WebView2, ABrowserProcessThatEndsGivesTheWindowANewView) {
  Steps steps;
  recovers_from(steps, COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED);
  EXPECT_EQ(run(steps), 0);
  EXPECT_EQ(times_called("CreateCoreWebView2Controller"), 2) << calls();
}

// A view whose processes end again each time it is brought back: a few tries, then the window says so in
// the page's place and the view stays closed.
TEST_F(WebView2, AViewWhoseProcessesKeepEndingIsBroughtBackAFewTimesAndTheWindowSaysSo) {
  const struct {
    COREWEBVIEW2_PROCESS_FAILED_KIND kind;
    const char* recovery;
  } cases[] = {{COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED, "Reload"},
               {COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED, "CreateCoreWebView2Controller"}};
  for (const auto& [kind, recovery] : cases) {
    SCOPED_TRACE(recovery);
    standin_reset();
    std::wstring notice;
    Steps steps;
    steps.call = [&](const std::string& call) {
      if (call != "ProcessFailed raised") return;
      const auto* window = reinterpret_cast<Window*>(GetWindowLongPtrW(main_window(), GWLP_USERDATA));
      if (window && !window->notice.empty()) {
        notice = window->notice;
        // The notice is painted at once, before the window goes.
        UpdateWindow(main_window());
        close_main(main_window());
      } else if (times_called("ProcessFailed raised") > 10) {
        ADD_FAILURE() << "the view is brought back without end:\n" << calls();
        close_main(main_window());
      }
    };
    steps.message = [kind](HWND parent, const Json& message) {
      if (is_loaded(message)) {
        EXPECT_TRUE(standin_fail_process(parent, kind));
      }
    };
    EXPECT_EQ(run(steps), 0);
    EXPECT_EQ(times_called("ProcessFailed raised"), 4) << calls();
    const int made_first = std::string_view(recovery) == "Reload" ? 0 : 1;
    EXPECT_EQ(times_called(recovery), 3 + made_first) << calls();
    EXPECT_NE(platform::windows::to_utf8(notice).find("Страница не может быть показана"), std::string::npos);
  }
}

// A file the page may read that the view cannot open is answered with why, and readable by the page.
TEST_F(WebView2, ALocalFileThatCannotBeOpenedIsAnsweredWithWhy) {
  const auto folder = std::filesystem::temp_directory_path() / L"pellisar-view-files";
  std::filesystem::create_directories(folder);
  const auto free_file = folder / L"свободный.png", held_file = folder / L"занятый.png";
  for (const auto& file : {free_file, held_file}) std::ofstream(file, std::ios::binary) << "png";
  // Held by another program that shares it with nobody.
  const HANDLE held = CreateFileW(held_file.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  const auto address = [](const std::filesystem::path& file) {
    return webhost::asset_base() + base::percent_encode(base::to_text(file));
  };
  Steps steps;
  once_loaded(steps, [&](HWND parent) {
    const auto free = Json::parse(standin_request(parent, address(free_file).c_str()));
    EXPECT_EQ(free.value("status", 0), 200) << free.dump();
    EXPECT_EQ(free.value("length", 0), 3) << free.dump();
    const auto refused = Json::parse(standin_request(parent, address(held_file).c_str()));
    EXPECT_EQ(refused.value("status", 0), 500) << refused.dump();
    EXPECT_NE(refused.value("headers", "").find("Access-Control-Allow-Origin"), std::string::npos) << refused.dump();
  });
  EXPECT_EQ(run(steps, [](webhost::AppConfig& config) { config.asset_scope = {"**/*"}; }), 0);
  CloseHandle(held);
  std::filesystem::remove_all(folder);
}

// Nothing of ours to show: the events of a view that is never made.
struct NoViewEvents final : ViewEvents {
  void view_ready() override {}
  void view_failed(std::string) override {}
  void view_gave_up(std::string) override {}
  void message(std::string_view, bool, std::string_view) override {}
  webhost::Navigation navigation_starting(std::string_view) override { return webhost::Navigation::allow; }
  void new_window_requested(std::string_view, bool) override {}
  std::optional<webhost::WebResponse> request(std::string_view) override { return std::nullopt; }
  bool permission(webhost::PagePermission) override { return false; }
  void loaded() override {}
  void title_changed(std::string_view) override {}
  void files_dropped(std::vector<std::filesystem::path>, POINT) override {}
};

// Only a runtime that is not there is told as missing, with the offer of where to get it.
TEST_F(WebView2, AnEnvironmentThatCannotBeMadeIsToldAsWhatItWas) {
  const auto runtime = GetModuleHandleW(L"pellisar-view-standin.dll");
  const HWND parent = CreateWindowExW(0, L"STATIC", L"", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr,
                                      GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(parent, nullptr);
  const struct {
    HRESULT status;
    bool missing;
  } cases[] = {{HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), true}, {E_ACCESSDENIED, false}, {E_OUTOFMEMORY, false}};
  for (const auto& [status, missing] : cases) {
    standin_refuse("CreateCoreWebView2EnvironmentWithOptions", status);
    NoViewEvents events;
    const auto made = create_browser_view_with(runtime, parent, {}, events);
    ASSERT_FALSE(made);
    const auto text = made.error().inner();
    SCOPED_TRACE(text);
    char code[16];
    std::snprintf(code, sizeof(code), "0x%08lX", static_cast<unsigned long>(status));
    EXPECT_NE(text.find(code), std::string::npos);
    EXPECT_EQ(text.find("not installed") != std::string::npos, missing);
    EXPECT_EQ(text.find(runtime_download_page) != std::string::npos, missing);
  }
  DestroyWindow(parent);
}

TEST_F(WebView2, MovingTheWindowIsReportedToTheView) {
  Steps steps;
  once_loaded(steps, [](HWND parent) {
    const int before = times_called("NotifyParentWindowPositionChanged");
    SetWindowPos(parent, nullptr, 70, 80, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    EXPECT_GT(times_called("NotifyParentWindowPositionChanged"), before) << calls();
  });
  EXPECT_EQ(run(steps), 0);
}

TEST_F(WebView2, FocusEntersTheViewAtStart) {
  Steps steps;
  once_loaded(steps, [](HWND parent) { EXPECT_EQ(state_of(parent)["focused"], true) << calls(); });
  EXPECT_EQ(run(steps), 0);
}

TEST_F(WebView2, TheContextMenuKeepsOnlyTheEditItems) {
  Steps steps;
  once_loaded(steps, [](HWND parent) {
    EXPECT_EQ(state_of(parent)["settings"]["AreDefaultContextMenusEnabled"], true);
    const auto field = Json::parse(standin_context_menu(
        parent, R"(["back", "forward", "reload", "separator", "cut", "copy", "paste", "separator", "selectAll",
                    "separator", "saveAs", "print", "separator", "inspectElement"])"));
    EXPECT_EQ(field, Json({{"items", {"cut", "copy", "paste", "separator", "selectAll"}}, {"handled", false}}));
    // A menu with nothing to edit is not shown at all.
    const auto page = Json::parse(standin_context_menu(parent, R"(["back", "reload", "separator", "print"])"));
    EXPECT_EQ(page, Json({{"items", Json::array()}, {"handled", true}}));
  });
  EXPECT_EQ(run(steps), 0);
}

TEST_F(WebView2, TheBrowsersKeysAutofillAndSwipesAreOff) {
  Steps steps;
  once_loaded(steps, [](HWND parent) {
    const auto settings = state_of(parent)["settings"];
    for (const auto* name : {"AreBrowserAcceleratorKeysEnabled", "IsGeneralAutofillEnabled", "IsSwipeNavigationEnabled",
                             "AreHostObjectsAllowed", "IsStatusBarEnabled"})
      EXPECT_EQ(settings[name], false) << name;
  });
  EXPECT_EQ(run(steps), 0);
}

TEST_F(WebView2, AMinimisedOrHiddenWindowsViewIsNotVisible) {
  Steps steps;
  once_loaded(steps, [](HWND parent) {
    const auto visible = [parent] { return state_of(parent)["visible"].get<bool>(); };
    ShowWindow(parent, SW_MINIMIZE);
    EXPECT_FALSE(visible()) << "minimised";
    ShowWindow(parent, SW_RESTORE);
    EXPECT_TRUE(visible()) << "restored";
    ShowWindow(parent, SW_HIDE);
    EXPECT_FALSE(visible()) << "hidden";
    ShowWindow(parent, SW_SHOW);
    EXPECT_TRUE(visible()) << "shown";
  });
  EXPECT_EQ(run(steps), 0);
}

TEST_F(WebView2, TheControllerIsClosedBeforeItsWindowGoes) {
  Steps steps;
  once_loaded(steps, [](HWND) {});
  EXPECT_EQ(run(steps), 0);
  EXPECT_TRUE(called("Close, the view's window standing")) << calls();
  EXPECT_FALSE(called("the view's window went before its controller was closed")) << calls();
}

TEST_F(WebView2, AnOpaqueWindowStartsOnThePagesBackgroundNotWhite) {
  Steps steps;
  once_loaded(steps, [](HWND parent) { EXPECT_EQ(state_of(parent)["background"], Json({11, 17, 11, 255})); });
  EXPECT_EQ(run(steps, [](webhost::AppConfig& config) { config.page_background = 0x0b110b; }), 0);
}

TEST_F(WebView2, AWindowOnAnOutsidePageGetsAPrivateView) {
  Steps steps;
  Json main_view, sign_in_view;
  steps.message = [&](HWND parent, const Json& message) {
    if (is_loaded(message)) {
      invoke(parent, 1, "plugin:window|create",
             {{"options", {{"label", "velk-ms-oauth"}, {"title", "Вход"}, {"url", "https://example.invalid/"}}}});
    } else if (is_reply(message, 1) && message.value("ok", false) != true) {
      ADD_FAILURE() << message.dump();
      close_main(parent);
    } else if (is_loaded(message, "velk-ms-oauth") && parent == main_window()) {
      const auto sign_in = FindWindowW(L"PellisarWindow", L"Вход");
      main_view = state_of(parent);
      sign_in_view = state_of(sign_in);
      // The program ends once no window is left.
      PostMessageW(sign_in, WM_CLOSE, 0, 0);
      close_main(parent);
    }
  };
  EXPECT_EQ(run(steps), 0);
  EXPECT_EQ(main_view.value("inPrivate", Json()), false) << main_view.dump();
  EXPECT_EQ(sign_in_view.value("inPrivate", Json()), true) << sign_in_view.dump();
  EXPECT_EQ(sign_in_view.value("source", ""), "https://example.invalid/") << sign_in_view.dump();
}

TEST_F(WebView2, TheBandAboveTheViewAndTheViewsBackgroundFollowThePagesThemeColour) {
  Steps steps;
  // The colour the parent window paints as its own background, which shows in the band along its top
  // that the view leaves: painted into a bitmap of ours, as the screen's pixels are not to be read here.
  const auto band = [](HWND parent) {
    const HDC screen = GetDC(parent);
    const HDC memory = CreateCompatibleDC(screen);
    const HBITMAP bitmap = CreateCompatibleBitmap(screen, 64, 8);
    const auto previous = SelectObject(memory, bitmap);
    SendMessageW(parent, WM_ERASEBKGND, reinterpret_cast<WPARAM>(memory), 0);
    const auto pixel = GetPixel(memory, 40, 1);
    SelectObject(memory, previous);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(parent, screen);
    return Json({GetRValue(pixel), GetGValue(pixel), GetBValue(pixel)});
  };
  steps.message = [&, loads = 0](HWND parent, const Json& message) mutable {
    if (is_loaded(message) && ++loads == 1) {
      EXPECT_EQ(band(parent), Json({11, 17, 11}));
      const Json light = {{"kind", "theme-color"}, {"color", "#faf0f0"}};
      EXPECT_TRUE(standin_post(parent, (secret_of(parent) + light.dump()).c_str()));
      invoke(parent, 99, "echo", {{"text", "после цвета"}});
    } else if (is_reply(message, 99)) {
      EXPECT_EQ(state_of(parent)["background"], Json({250, 240, 240, 255}));
      EXPECT_EQ(band(parent), Json({250, 240, 240}));
      close_main(parent);
    }
  };
  // A frameless window leaves the band along its top to the resize.
  EXPECT_EQ(run(steps,
                [](webhost::AppConfig& config) {
                  config.page_background = 0x0b110b;
                  config.windows[0].decorations = false;
                }),
            0);
}

}  // namespace
