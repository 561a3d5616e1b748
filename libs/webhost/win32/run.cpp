#include <ole2.h>
#include <shellapi.h>

#include <cstdio>
#include <optional>
#include <string>

#include "host.hpp"
#include "platform/folders.hpp"
#include "webhost/run.hpp"
#include "wide.hpp"

namespace webhost {

namespace {

// A program of the windowed kind that was started from the desktop or the Start menu has no standard
// error; one started with it redirected (by a script, or by the tests) has.
bool has_standard_error() {
  const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
  return error && error != INVALID_HANDLE_VALUE && GetFileType(error) != FILE_TYPE_UNKNOWN;
}

}  // namespace

void report_start_failure(std::string_view line) {
  if (has_standard_error()) {
    std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
    return;
  }
  const auto caption = platform::executable_path().stem().wstring();
  // Without the browser view's runtime nothing of ours can show, the installer included: the box offers
  // the page that has it.
  const auto page = win32::runtime_download_page;
  if (line.find(page) == std::string_view::npos) {
    MessageBoxW(nullptr, platform::windows::to_wide(line).c_str(), caption.c_str(),
                MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
    return;
  }
  const auto text = std::string(line) + "\n\nOpen this page to download the runtime now?";
  if (MessageBoxW(nullptr, platform::windows::to_wide(text).c_str(), caption.c_str(),
                  MB_YESNO | MB_ICONERROR | MB_SETFOREGROUND) == IDYES)
    ShellExecuteW(nullptr, L"open", platform::windows::to_wide(page).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

namespace win32 {

int run_app(const AppConfig& config, const CommandTable& table, const SetupHook& setup,
            const HostCommands& host_commands, const ViewFactory& make_view) {
  // Sizes follow each monitor's DPI as the manifests declare; no call sets it, since the one that
  // could is missing before Windows 10 1703, where importing it would stop the program from starting.
  // The view, the file dialogs and dropped files all want a single-threaded apartment on this thread.
  OleInitialize(nullptr);
  int code = 101;
  std::optional<std::string> failure;
  {
    Win32Host host(config, table, host_commands, make_view);
    if (auto ran = host.run(setup))
      code = *ran;
    else
      failure = ran.error().inner();
  }
  // Told once the host's windows are gone, so that no half-made window stands behind a message box.
  if (failure) report_start_failure(config.run_failure + ": " + *failure);
  OleUninitialize();
  return code;
}

}  // namespace win32

int run_window_app(const AppConfig& config, const CommandTable& table, const SetupHook& setup,
                   const HostCommands& host_commands) {
  return win32::run_app(config, table, setup, host_commands, win32::create_browser_view);
}

}  // namespace webhost
