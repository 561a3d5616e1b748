#include <windows.h>
// windows.h first: the other system headers need its types.
#include <tlhelp32.h>

#include <map>
#include <vector>

#include "child_streams.hpp"
#include "command_line.hpp"
#include "platform/child.hpp"
#include "wide.hpp"

namespace platform {

namespace {

HANDLE as_handle(std::intptr_t value) { return reinterpret_cast<HANDLE>(value); }
std::intptr_t as_value(HANDLE handle) { return reinterpret_cast<std::intptr_t>(handle); }

base::Error last_failure(const std::filesystem::path& program) {
  return base::Error::io(windows::error_text(::GetLastError()) + " (" + windows::to_utf8(program.native()) + ")");
}

// The block CreateProcessW takes: our variables with the changes, sorted as Windows keeps them.
std::wstring changed_environment(const std::vector<EnvironmentChange>& changes) {
  std::map<std::wstring, std::wstring> variables;
  if (wchar_t* block = ::GetEnvironmentStringsW()) {
    for (const wchar_t* entry = block; *entry; entry += std::wcslen(entry) + 1) {
      const std::wstring_view text(entry);
      // Names such as "=C:" that keep the current folders of drives begin with the equals sign.
      const auto equals = text.find(L'=', 1);
      if (equals != std::wstring_view::npos) variables[std::wstring(text.substr(0, equals))] = text.substr(equals + 1);
    }
    ::FreeEnvironmentStringsW(block);
  }
  apply_environment_changes(variables, changes, [](const std::string& text) { return windows::to_wide(text); });
  std::wstring block;
  for (const auto& [name, value] : variables) {
    block += name + L"=" + value;
    block.push_back(L'\0');
  }
  block.push_back(L'\0');
  return block;
}

bool make_pipe(HANDLE& read_end, HANDLE& write_end) {
  SECURITY_ATTRIBUTES security{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  if (!::CreatePipe(&read_end, &write_end, &security, 0)) return false;
  return ::SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0) != 0;
}

void close(HANDLE handle) {
  if (handle != nullptr && handle != INVALID_HANDLE_VALUE) ::CloseHandle(handle);
}

}  // namespace

base::Result<Child> start_child(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                                const ChildOptions& options) {
  HANDLE output_read = nullptr, output_write = nullptr, errors_read = nullptr, errors_write = nullptr;
  if (!make_pipe(output_read, output_write)) return base::fail(last_failure(program));
  if (!make_pipe(errors_read, errors_write)) {
    close(output_read);
    close(output_write);
    return base::fail(last_failure(program));
  }
  SECURITY_ATTRIBUTES security{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE input =
      ::CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &security, OPEN_EXISTING, 0, nullptr);

  // Only these handles reach the child, whatever else of ours is inheritable.
  std::vector<HANDLE> inherited{output_write, errors_write};
  if (input != INVALID_HANDLE_VALUE) inherited.push_back(input);
  SIZE_T size = 0;
  ::InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
  std::vector<char> storage(size);
  auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage.data());
  const bool listed = ::InitializeProcThreadAttributeList(attributes, 1, 0, &size) &&
                      ::UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited.data(),
                                                  inherited.size() * sizeof(HANDLE), nullptr, nullptr);

  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof(startup);
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  startup.StartupInfo.hStdInput = input;
  startup.StartupInfo.hStdOutput = output_write;
  startup.StartupInfo.hStdError = errors_write;
  if (listed) startup.lpAttributeList = attributes;

  auto command = windows::command_line(program, arguments);
  auto environment = changed_environment(options.environment);
  const auto folder = options.working_folder.native();
  PROCESS_INFORMATION started{};
  // Without a console window, and outside our job so that the game outlives the launcher.
  const DWORD flags = CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT | CREATE_BREAKAWAY_FROM_JOB |
                      (listed ? EXTENDED_STARTUPINFO_PRESENT : 0);
  BOOL created = ::CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, flags, environment.data(),
                                  folder.empty() ? nullptr : folder.c_str(), &startup.StartupInfo, &started);
  if (!created && ::GetLastError() == ERROR_ACCESS_DENIED)
    created =
        ::CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, flags & ~CREATE_BREAKAWAY_FROM_JOB,
                         environment.data(), folder.empty() ? nullptr : folder.c_str(), &startup.StartupInfo, &started);
  const auto failure = created ? base::Error::io("") : last_failure(program);
  if (listed) ::DeleteProcThreadAttributeList(attributes);
  close(output_write);
  close(errors_write);
  close(input);
  if (!created) {
    close(output_read);
    close(errors_read);
    return base::fail(failure);
  }
  ::CloseHandle(started.hThread);
  return Child{started.dwProcessId, as_value(started.hProcess), {as_value(output_read)}, {as_value(errors_read)}};
}

std::optional<std::size_t> read_stream(ChildStream stream, std::span<char> into) {
  DWORD count = 0;
  // A pipe whose writers are all gone fails with ERROR_BROKEN_PIPE: that is its end.
  if (::ReadFile(as_handle(stream.handle), into.data(), static_cast<DWORD>(into.size()), &count, nullptr)) return count;
  return ::GetLastError() == ERROR_BROKEN_PIPE ? std::optional<std::size_t>(0) : std::nullopt;
}

void close_stream(ChildStream stream) { ::CloseHandle(as_handle(stream.handle)); }

int wait_for_child(Child& child) {
  const HANDLE process = as_handle(child.process);
  ::WaitForSingleObject(process, INFINITE);
  DWORD code = 0;
  const bool known = ::GetExitCodeProcess(process, &code);
  ::CloseHandle(process);
  child.process = -1;
  return known ? static_cast<int>(code) : -1;
}

void end_child_tree(const Child& child) {
  auto tree = process_tree(child.pid);
  for (auto pid = tree.rbegin(); pid != tree.rend(); ++pid) {
    const HANDLE process = ::OpenProcess(PROCESS_TERMINATE, FALSE, static_cast<DWORD>(*pid));
    if (!process) continue;
    ::TerminateProcess(process, 1);
    ::CloseHandle(process);
  }
}

}  // namespace platform
