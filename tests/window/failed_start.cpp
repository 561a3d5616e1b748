// Starts a window program that cannot start, and tells how it said why:
//   failed_start --stderr PROGRAM   with its standard error sent to a file, as a script would start it
//   failed_start --box PROGRAM      with no standard handles at all, as the desktop starts it; the reason
//                                   then comes in a message box, which this program reads and closes
// Prints each line the program wrote ("stderr: ...") or the box's text ("box: ...", and "box asks: yes or
// no" for a box that asks, which is answered no), then "exit: CODE".

#include <windows.h>

#include <cstdio>
#include <string>
#include <string_view>

#include "wide.hpp"

namespace {

using platform::windows::to_utf8;
using platform::windows::to_wide;

// Long enough for a first start under Wine on a busy machine; a program that shows nothing by then is stuck.
constexpr DWORD patience_ms = 120'000;

struct Started {
  PROCESS_INFORMATION process{};
  bool ok = false;
};

Started start(const std::string& program, HANDLE standard_error) {
  std::wstring command_line = L"\"" + to_wide(program) + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdError = standard_error;
  Started started;
  started.ok = CreateProcessW(nullptr, command_line.data(), nullptr, nullptr, standard_error != nullptr, 0, nullptr,
                              nullptr, &startup, &started.process) != FALSE;
  if (!started.ok) std::printf("cannot start %s: error %lu\n", program.c_str(), GetLastError());
  return started;
}

// Waits for the program's end and gives its exit code; a program that does not end is ended.
DWORD finish(Started& started) {
  if (WaitForSingleObject(started.process.hProcess, patience_ms) != WAIT_OBJECT_0) {
    std::printf("the program did not end\n");
    TerminateProcess(started.process.hProcess, 1);
    WaitForSingleObject(started.process.hProcess, INFINITE);
  }
  DWORD code = 0;
  GetExitCodeProcess(started.process.hProcess, &code);
  CloseHandle(started.process.hThread);
  CloseHandle(started.process.hProcess);
  return code;
}

int with_standard_error(const std::string& program) {
  wchar_t folder[MAX_PATH], name[MAX_PATH];
  GetTempPathW(MAX_PATH, folder);
  GetTempFileNameW(folder, L"err", 0, name);
  SECURITY_ATTRIBUTES inherited{sizeof(inherited), nullptr, TRUE};
  const HANDLE file = CreateFileW(name, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  auto started = start(program, file);
  CloseHandle(file);
  if (!started.ok) return 1;
  const DWORD code = finish(started);
  if (FILE* written = _wfopen(name, L"rb")) {
    char line[4096];
    while (std::fgets(line, sizeof(line), written)) std::printf("stderr: %s", line);
    std::fclose(written);
  }
  DeleteFileW(name);
  std::printf("exit: %lu\n", code);
  return 0;
}

struct Search {
  DWORD process_id;
  HWND box = nullptr;
};

// A message box is a dialog of the system's class, owned by the program's process.
BOOL CALLBACK find_box(HWND window, LPARAM context) {
  auto& search = *reinterpret_cast<Search*>(context);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  wchar_t kind[16] = {};
  GetClassNameW(window, kind, 16);
  if (owner != search.process_id || std::wstring_view(kind) != L"#32770" || !IsWindowVisible(window)) return TRUE;
  search.box = window;
  return FALSE;
}

int without_standard_error(const std::string& program) {
  auto started = start(program, nullptr);
  if (!started.ok) return 1;
  Search search{started.process.dwProcessId};
  const DWORD deadline = GetTickCount() + patience_ms;
  // Looks for the box until it shows or the program has ended without one.
  while (!search.box && WaitForSingleObject(started.process.hProcess, 50) == WAIT_TIMEOUT && GetTickCount() < deadline)
    EnumWindows(find_box, reinterpret_cast<LPARAM>(&search));
  if (search.box) {
    // The box's text is its static control, which has the id 0xFFFF in every message box.
    wchar_t text[4096] = {};
    GetDlgItemTextW(search.box, 0xFFFF, text, 4096);
    std::printf("box: %s\n", to_utf8(text).c_str());
    // A box that asks has a "No", which answers it as the user who only reads would.
    const bool asks = GetDlgItem(search.box, IDNO) != nullptr;
    if (asks) std::printf("box asks: yes or no\n");
    PostMessageW(search.box, WM_COMMAND, asks ? IDNO : IDOK, 0);
  } else {
    std::printf("no message box\n");
  }
  std::printf("exit: %lu\n", finish(started));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string_view how = argc == 3 ? argv[1] : "";
  if (how == "--stderr") return with_standard_error(argv[2]);
  if (how == "--box") return without_standard_error(argv[2]);
  std::fprintf(stderr, "usage: failed_start --stderr|--box PROGRAM\n");
  return 2;
}
