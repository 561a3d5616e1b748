// The Win32 windows under Wine, with a stand-in for the browser view that plays the page's part: it
// posts what a page would post and reads what the host delivers. The run goes step by step, each step
// started by what the previous one heard, and ends by closing the main window. Each check becomes one
// line, "ok - NAME" or "not ok - NAME: WHY", and the last line counts them.

#include <shlobj.h>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "host.hpp"
#include "page_scripts.hpp"
#include "webhost/config.hpp"
#include "wide.hpp"

namespace {

using page_scripts::literal_after;
using webhost::Json;
using namespace webhost::win32;

int passed = 0, failed = 0;

void check(bool ok, const std::string& name, const std::string& why = "") {
  ++(ok ? passed : failed);
  if (ok)
    std::printf("ok - %s\n", name.c_str());
  else
    std::printf("not ok - %s: %s\n", name.c_str(), why.c_str());
  std::fflush(stdout);
}

class StandInView;
std::vector<StandInView*> views;
std::function<void(StandInView&, const Json&)> on_delivery;

class StandInView final : public BrowserView {
 public:
  StandInView(HWND window, const ViewSetup& given, ViewEvents& host)
      : parent(window),
        events(host),
        setup(given),
        secret(literal_after(given.bridge_script, "const secret = ")),
        label(literal_after(given.bridge_script, "label: ")) {
    views.push_back(this);
    later([this] { this->events.view_ready(); });
  }
  ~StandInView() override { std::erase(views, this); }

  void navigate(const std::string& address) override {
    if (events.navigation_starting(address) == webhost::Navigation::refuse) return;
    url = address;
    later([this] { events.loaded(); });
  }
  // The host delivers each message as a script that hands one string literal to the page.
  void run_script(const std::string& script) override { on_delivery(*this, page_scripts::delivered_message(script)); }
  std::string current_url() override { return url; }
  void set_bounds(const RECT& rect) override { bounds = rect; }
  void focus() override {}
  void set_visible(bool shown) override { visible = shown; }
  void parent_moved() override {}
  void set_background(std::uint32_t) override {}
  void close() override {}

  void post(const Json& message, bool sealed = true, std::string from = "") {
    const auto text = (sealed ? secret : std::string()) + message.dump();
    events.message(from.empty() ? url : from, true, text);
  }
  void invoke(int id, std::string command, Json args = Json::object()) {
    post({{"kind", "invoke"}, {"id", id}, {"command", std::move(command)}, {"args", std::move(args)}});
  }

  // What the view does at the loop's next turn, unless the host has let it go by then, as it does with a
  // window closed at once.
  void later(std::function<void()> work) {
    queue_on_main([this, work = std::move(work)] {
      if (std::ranges::find(views, this) != views.end()) work();
    });
  }

  HWND parent;
  ViewEvents& events;
  ViewSetup setup;
  std::string secret;
  std::string label;
  std::string url;
  RECT bounds{};
  bool visible = true;
};

std::string echo(std::string text) { return text; }

Json pick(webhost::App& app) {
  const base::DialogRequest request{
      base::DialogKind::save_file, "Сохранить сборку", "сборка.zip", {{"Архив", {"zip"}}}};
  const auto chosen = app.ask(request);
  return chosen ? Json(platform::windows::to_utf8(chosen->wstring())) : Json(nullptr);
}

void close_main(webhost::App& app) { app.window_action("main", webhost::WindowAction::close); }

webhost::AppConfig test_config() {
  webhost::AppConfig config;
  config.product_name = "pellisar-window-test";
  config.identifier = "com.vindral.pellisar-window-test";
  webhost::WindowOptions main;
  main.label = "main";
  main.title = "Окно проверки";
  main.decorations = false;
  config.windows = {main};
  config.page_background = 0x0b110b;
  webhost::grant(config.permissions, "window", {"create", "hide", "close"}, {"main"});
  webhost::grant(config.permissions, "global-shortcut", {"register", "is_registered"}, {"main"});
  return config;
}

// A drop as the shell makes one: a DROPFILES header and the paths as a list of wide strings.
HGLOBAL file_drop(const std::filesystem::path& file, POINT at) {
  const std::wstring names = file.wstring() + L'\0' + L'\0';
  const auto size = sizeof(DROPFILES) + names.size() * sizeof(wchar_t);
  HGLOBAL memory = GlobalAlloc(GHND, size);
  auto* drop = static_cast<DROPFILES*>(GlobalLock(memory));
  drop->pFiles = sizeof(DROPFILES);
  drop->pt = at;
  drop->fWide = TRUE;
  std::memcpy(reinterpret_cast<char*>(drop) + sizeof(DROPFILES), names.data(), names.size() * sizeof(wchar_t));
  GlobalUnlock(memory);
  return memory;
}

void send_keys(std::initializer_list<WORD> keys, DWORD flags) {
  std::vector<INPUT> inputs;
  for (const auto key : keys) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = key;
    input.ki.dwFlags = flags;
    inputs.push_back(input);
  }
  SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
}
void press_keys(std::initializer_list<WORD> keys) { send_keys(keys, 0); }
void release_keys(std::initializer_list<WORD> keys) { send_keys(keys, KEYEVENTF_KEYUP); }

// The file dialogs are modal: the next one to open on this thread is answered with `button` as soon
// as it is active.
HHOOK dialog_hook = nullptr;
WPARAM dialog_button = IDCANCEL;

LRESULT CALLBACK answer_dialog(int code, WPARAM wparam, LPARAM lparam) {
  if (code == HCBT_ACTIVATE) {
    const auto hwnd = reinterpret_cast<HWND>(wparam);
    wchar_t name[16] = {};
    GetClassNameW(hwnd, name, 16);
    if (std::wstring_view(name) == L"#32770") {
      PostMessageW(hwnd, WM_COMMAND, dialog_button, 0);
      UnhookWindowsHookEx(dialog_hook);
      dialog_hook = nullptr;
    }
  }
  return CallNextHookEx(nullptr, code, wparam, lparam);
}

void answer_next_dialog(WPARAM button) {
  dialog_button = button;
  dialog_hook = SetWindowsHookExW(WH_CBT, answer_dialog, nullptr, GetCurrentThreadId());
}

LRESULT hit_at(HWND hwnd, int x, int y) {
  RECT frame{};
  GetWindowRect(hwnd, &frame);
  return SendMessageW(hwnd, WM_NCHITTEST, 0, MAKELPARAM(frame.left + x, frame.top + y));
}

void check_frame(const StandInView& main) {
  const auto hwnd = main.parent;
  RECT client{}, frame{};
  GetClientRect(hwnd, &client);
  GetWindowRect(hwnd, &frame);
  // No caption: the client area reaches the window's top edge.
  POINT origin{0, 0};
  ClientToScreen(hwnd, &origin);
  check(origin.y == frame.top, "the frameless window has no caption",
        "client top " + std::to_string(origin.y) + ", window top " + std::to_string(frame.top));
  check(hit_at(hwnd, (frame.right - frame.left) / 2, 1) == HTTOP, "its top edge resizes");
  check(hit_at(hwnd, (frame.right - frame.left) / 2, (frame.bottom - frame.top) / 2) == HTCLIENT,
        "its middle belongs to the page");
  check(main.bounds.top > 0 && main.bounds.bottom == client.bottom && main.bounds.right == client.right,
        "the view leaves the top band to the resize");
  check((GetWindowLongW(hwnd, GWL_STYLE) & WS_THICKFRAME) != 0, "it keeps the system's resize borders");
  std::wstring title(64, L'\0');
  title.resize(GetWindowTextW(hwnd, title.data(), 64));
  check(platform::windows::to_utf8(title) == "Окно проверки", "its title is the configured one");
  check(main.setup.data_folder.string().find("com.vindral.pellisar-window-test") != std::string::npos,
        "the view keeps its profile in the user's data folder");
  check(main.setup.background == 0x0b110b && !main.setup.keeps_no_data,
        "the view shows the pages' background before they paint, and keeps the data of our own pages");
  // What the window paints where the view is not, the resize band above it among that.
  const HDC screen = GetDC(hwnd);
  const HDC canvas = CreateCompatibleDC(screen);
  const HBITMAP bitmap = CreateCompatibleBitmap(screen, client.right, client.bottom);
  const auto previous = SelectObject(canvas, bitmap);
  SendMessageW(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(canvas), 0);
  const COLORREF band = GetPixel(canvas, client.right / 2, 1);
  SelectObject(canvas, previous);
  DeleteObject(bitmap);
  DeleteDC(canvas);
  ReleaseDC(hwnd, screen);
  check(band == RGB(0x0b, 0x11, 0x0b), "the resize band has the pages' background", std::to_string(band));
  // A maximised window leaves a strip on each edge where a taskbar that hides itself comes up.
  const RECT screen_area{0, 0, 1920, 1080};
  const RECT left_free = leave_hidden_bars(screen_area, {.left = true});
  const RECT bottom_free = leave_hidden_bars(screen_area, {.bottom = true});
  const RECT all_kept = leave_hidden_bars(screen_area, {});
  check(left_free.left == 2 && left_free.right == 1920 && bottom_free.bottom == 1078 && bottom_free.top == 0 &&
            EqualRect(&all_kept, &screen_area),
        "a maximised window leaves room for a taskbar that hides itself");
}

// The steps, in order; each runs when a delivery it waits for arrives.
struct Run {
  std::filesystem::path dropped;
  bool refused_heard = false;
};

void on_message(Run& run, StandInView& view, const Json& message) {
  const auto kind = message.value("kind", "");
  const auto event = message.value("event", "");
  auto* main = views.empty() ? nullptr : views.front();
  if (kind == "event" && event == "pellisar://window-loaded" && message["payload"]["label"] == "main" &&
      &view == main) {
    check_frame(*main);
    main->invoke(1, "echo", {{"text", "привет"}});
  } else if (kind == "reply" && message["id"] == 1) {
    check(message["ok"] == true && message["value"] == "привет", "a sealed message reaches the commands",
          message.dump());
    main->post({{"kind", "invoke"}, {"id", 2}, {"command", "echo"}, {"args", {{"text", "x"}}}}, false);
    main->post({{"kind", "invoke"}, {"id", 3}, {"command", "echo"}, {"args", {{"text", "x"}}}}, true,
               "https://example.invalid/");
    main->invoke(4, "echo", {{"text", "after"}});
  } else if (kind == "reply" && (message["id"] == 2 || message["id"] == 3)) {
    check(false, "messages without the secret or from elsewhere are dropped", message.dump());
  } else if (kind == "reply" && message["id"] == 4) {
    check(true, "messages without the secret or from elsewhere are dropped");
    PostMessageW(main->parent, WM_DROPFILES, reinterpret_cast<WPARAM>(file_drop(run.dropped, {40, 50})), 0);
  } else if (kind == "event" && event == "pellisar://drag-drop") {
    const auto& payload = message["payload"];
    check(payload["paths"] == Json::array({platform::windows::to_utf8(run.dropped.wstring())}) &&
              payload["position"] == Json({{"x", 40}, {"y", 50}}),
          "a dropped file reaches the page with its path", payload.dump());
    main->invoke(5, "plugin:window|create",
                 {{"options",
                   {{"label", "qv-overlay"},
                    {"url", "index.html?overlay=1"},
                    {"transparent", true},
                    {"decorations", false},
                    {"alwaysOnTop", true},
                    {"skipTaskbar", true},
                    {"ignoreCursorEvents", true},
                    {"focus", false},
                    {"width", 300},
                    {"height", 200}}}});
  } else if (kind == "event" && event == "pellisar://window-created" && &view == main &&
             message["payload"]["label"] == "qv-overlay") {
    auto* overlay = views.back();
    const auto extended = static_cast<DWORD>(GetWindowLongW(overlay->parent, GWL_EXSTYLE));
    const DWORD wanted = WS_EX_TOPMOST | WS_EX_LAYERED | WS_EX_TRANSPARENT | WS_EX_TOOLWINDOW;
    check(overlay->label == "qv-overlay" && (extended & wanted) == wanted,
          "the overlay is topmost, see-through, click-through and off the taskbar", std::to_string(extended));
    check(!overlay->setup.keeps_no_data, "a window of our own pages keeps its data");
    overlay->events.navigation_starting("https://example.invalid/elsewhere");
  } else if (kind == "event" && event == "pellisar://navigation-refused") {
    check(&view == views.back() && message["payload"]["url"] == "https://example.invalid/elsewhere",
          "a page window is kept on our pages", message.dump());
    main->invoke(12, "plugin:window|create",
                 {{"options", {{"label", "sign-in"}, {"url", "https://example.invalid/sign-in"}, {"focus", false}}}});
  } else if (kind == "reply" && message["id"] == 12) {
    auto* outside = views.back();
    check(outside->label == "sign-in" && outside->setup.keeps_no_data,
          "a window on an outside page keeps no data on disk", message.dump());
    main->invoke(13, "plugin:window|close", {{"label", "sign-in"}});
  } else if (kind == "reply" && message["id"] == 13) {
    main->invoke(6, "plugin:global-shortcut|register", {{"shortcuts", {"Alt+Backquote"}}});
  } else if (kind == "reply" && message["id"] == 6) {
    check(message["ok"] == true, "a global shortcut is registered", message.dump());
    main->invoke(7, "plugin:global-shortcut|is_registered", {{"shortcut", "alt+`"}});
  } else if (kind == "reply" && message["id"] == 7) {
    check(message["value"] == true, "the shortcut is known by any spelling", message.dump());
    press_keys({VK_MENU, VK_OEM_3});
  } else if (kind == "shortcut" && message["state"] == "Pressed") {
    check(message["shortcut"] == "Alt+Backquote", "a pressed hotkey reaches the page as registered", message.dump());
    release_keys({VK_OEM_3, VK_MENU});
  } else if (kind == "shortcut" && message["state"] == "Released") {
    check(message["shortcut"] == "Alt+Backquote", "and so does its release", message.dump());
    answer_next_dialog(IDCANCEL);
    main->invoke(10, "pick");
  } else if (kind == "reply" && message["id"] == 10) {
    check(message["ok"] == true && message["value"].is_null(), "a cancelled file dialog answers nothing",
          message.dump());
    answer_next_dialog(IDOK);
    main->invoke(11, "pick");
  } else if (kind == "reply" && message["id"] == 11) {
    const auto chosen = message.value("value", Json()).is_string() ? message["value"].get<std::string>() : "";
    check(chosen.ends_with("\\сборка.zip") && std::filesystem::path(chosen).is_absolute(),
          "a save dialog answers the full path of the offered name", message.dump());
    // A hidden overlay does not keep the program alive once the main window has closed.
    main->invoke(8, "plugin:window|hide", {{"label", "qv-overlay"}});
  } else if (kind == "reply" && message["id"] == 8) {
    check(!views.back()->visible && main->visible, "a hidden window's view stops showing, and only its own");
    main->invoke(9, "close");
  }
}

base::Result<std::unique_ptr<BrowserView>> missing_view(HWND, const ViewSetup&, ViewEvents&) {
  return base::fail(base::Error::message("no view here"));
}

}  // namespace

int main() {
  const auto config = test_config();
  webhost::CommandTable table;
  table.sync("echo", echo, "text");
  table.sync("close", close_main);
  table.async("pick", pick);

  check(run_app(config, table, {}, {}, missing_view) == 101, "a program whose view cannot be made ends with 101");

  Run run;
  wchar_t temporary[MAX_PATH];
  GetTempPathW(MAX_PATH, temporary);
  run.dropped = std::filesystem::path(temporary) / L"перетащенный файл.txt";
  std::ofstream(run.dropped) << "x";
  on_delivery = [&run](StandInView& view, const Json& message) { on_message(run, view, message); };
  const auto made = [](HWND parent, const ViewSetup& setup,
                       ViewEvents& events) -> base::Result<std::unique_ptr<BrowserView>> {
    return std::make_unique<StandInView>(parent, setup, events);
  };
  const int code = run_app(config, table, {}, {}, made);
  check(code == 0, "closing the main window ends the program with 0", std::to_string(code));
  check(passed == 26, "every step ran", std::to_string(passed) + " passed");
  std::filesystem::remove(run.dropped);
  std::printf("%d passed, %d failed\n", passed, failed);
  return failed == 0 ? 0 : 1;
}
