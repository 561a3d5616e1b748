// The game's stand-in for the Windows build under Wine, where no Windows JVM runs: started in Java's
// place with a JVM's command line, it prints what the stand-in game class prints under a real JVM, so
// that the same launch tests read the same lines. Its arguments come as the C runtime splits the
// command line, which is the quoting every Java on Windows reads.

#include <windows.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace {

std::string utf8(std::wstring_view wide) {
  if (wide.empty()) return {};
  const int size =
      WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), out.data(), size, nullptr, nullptr);
  return out;
}

void line(std::FILE* stream, const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stream);
  std::fputc('\n', stream);
  std::fflush(stream);
}

// The JVM's options that take the next argument as their value.
bool takes_value(std::wstring_view option) {
  for (const auto* name : {L"-cp", L"-classpath", L"--class-path", L"-p", L"--module-path", L"--add-modules",
                           L"--add-opens", L"--add-exports", L"--add-reads"})
    if (option == name) return true;
  return false;
}

// The helper a "talker" file asks for: it prints TALK on the streams it shares with the game until
// nobody reads them.
int talk() {
  const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  for (;;) {
    DWORD written = 0;
    if (!WriteFile(output, "TALK\n", 5, &written, nullptr)) return 0;
    Sleep(20);
  }
}

void start_talker() {
  std::wstring self(MAX_PATH * 4, L'\0');
  self.resize(GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size())));
  std::wstring command = L"\"" + self + L"\" --talker";
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  for (const auto which : {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE})
    SetHandleInformation(GetStdHandle(which), HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION started{};
  if (CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &started)) {
    CloseHandle(started.hThread);
    CloseHandle(started.hProcess);
  }
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc == 2 && std::wstring_view(argv[1]) == L"--talker") return talk();
  if (GetFileAttributesW(L"talker") != INVALID_FILE_ATTRIBUTES) start_talker();
  std::wstring class_path;
  std::vector<std::pair<std::wstring, std::wstring>> properties;
  std::vector<std::wstring> agents;
  int at = 1;
  for (; at < argc; ++at) {
    const std::wstring_view option = argv[at];
    if (!option.starts_with(L"-")) break;  // the main class
    if (takes_value(option) && at + 1 < argc) {
      if (option == L"-cp" || option == L"-classpath" || option == L"--class-path") class_path = argv[at + 1];
      ++at;
    } else if (option.starts_with(L"-D")) {
      const auto equals = option.find(L'=');
      properties.emplace_back(option.substr(2, equals - 2),
                              equals == std::wstring_view::npos ? L"" : option.substr(equals + 1));
    } else if (option.starts_with(L"-javaagent:")) {
      const auto equals = option.find(L'=');
      agents.emplace_back(equals == std::wstring_view::npos ? L"" : option.substr(equals + 1));
    }
  }
  if (at >= argc) {
    line(stderr, "Error: no main class");
    return 1;
  }
  // An agent's premain runs before the game's main.
  for (const auto& agent : agents) line(stdout, "AGENT:" + utf8(agent));
  for (int game = at + 1; game < argc; ++game) line(stdout, "ARG:" + utf8(argv[game]));
  line(stdout, "CP:" + utf8(class_path));
  std::wstring folder(MAX_PATH * 4, L'\0');
  folder.resize(GetCurrentDirectoryW(static_cast<DWORD>(folder.size()), folder.data()));
  line(stdout, "CWD:" + utf8(folder));
  for (const auto& [name, value] : properties)
    if (name.starts_with(L"forgewrapper.")) line(stdout, "PROP:" + utf8(name) + "=" + utf8(value));
  line(stdout, "BAD:\xff");
  line(stderr, "ERR:to the other stream");
  // As long as the game class takes, so that the session lasts for a second of play time.
  Sleep(1100);
  line(stdout, "READY");
  if (GetFileAttributesW(L"stay") != INVALID_FILE_ATTRIBUTES) Sleep(INFINITE);
  return 0;
}
