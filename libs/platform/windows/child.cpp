/*
 * Starts a child process with its output and errors on two pipes and its input on NUL, then reads,
 * waits for or ends it. start_child gives the caller a Child that owns the process handle and both
 * read ends. The streams are released through close_stream and the process handle through
 * wait_for_child; end_child_tree releases neither, so a child that was ended must still be waited
 * for.
 */
#include <windows.h>
// windows.h first: the other system headers need its types.
#include <tlhelp32.h>

#include <map>
#include <vector>

#include "child_streams.hpp"
#include "platform/child.hpp"
#include "spawn.hpp"
#include "wide.hpp"

namespace platform {

namespace {

HANDLE as_handle(std::intptr_t value) { return reinterpret_cast<HANDLE>(value); }
std::intptr_t as_value(HANDLE handle) { return reinterpret_cast<std::intptr_t>(handle); }

// The block CreateProcessW takes: our variables with the changes, sorted as Windows keeps them.
std::wstring changed_environment(const std::vector<EnvironmentChange>& changes) {
  std::map<std::wstring, std::wstring> variables;
  if (wchar_t* block = ::GetEnvironmentStringsW()) {
    for (const wchar_t* entry = block; *entry; entry += std::wcslen(entry) + 1) {
      const std::wstring_view text(entry);
      // Names such as "=C:" that keep the current folders of drives begin with the equals sign.
      const auto equals = text.find(L'=', 1);
      // For "=C:=C:\games" the search from index 1 finds the second equals sign, giving the name
      // "=C:" and the value "C:\games".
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
  // An extra null ends the block: A=1 and B=2 become "A=1\0B=2\0\0". With no variables, this null
  // and the one c_str() adds still make the two that are needed.
  block.push_back(L'\0');
  return block;
}

void close(HANDLE handle) {
  if (handle != nullptr && handle != INVALID_HANDLE_VALUE) ::CloseHandle(handle);
}

}  // namespace

base::Result<Child> start_child(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                                const ChildOptions& options) {
  HANDLE output_read = nullptr, output_write = nullptr, errors_read = nullptr, errors_write = nullptr;
  if (!windows::make_pipe(output_read, output_write)) return base::fail(windows::start_failure(program));
  if (!windows::make_pipe(errors_read, errors_write)) {
    const auto failure = windows::start_failure(program);
    close(output_read);
    close(output_write);
    return base::fail(failure);
  }
  // TRUE makes the NUL handle inheritable, without which a child could not use it as its input.
  SECURITY_ATTRIBUTES security{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE input =
      ::CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &security, OPEN_EXISTING, 0, nullptr);
  const auto environment = changed_environment(options.environment);
  auto started = windows::spawn(program, arguments,
                                {.working_folder = options.working_folder,
                                 .input = input,
                                 .output = output_write,
                                 .errors = errors_write,
                                 .environment = environment.c_str(),
                                 .leave_job = true});
  // These copies must go whether or not the start worked. A pipe reports its end only when every
  // write handle is closed, so keeping one here would leave read_stream blocked after the child
  // has ended.
  close(output_write);
  close(errors_write);
  close(input);
  if (!started) {
    close(output_read);
    close(errors_read);
    return base::fail(started.error());
  }
  ::CloseHandle(started->hThread);
  // The read ends and the process handle pass to the caller; the thread handle is not needed.
  return Child{started->dwProcessId, as_value(started->hProcess), {as_value(output_read)}, {as_value(errors_read)}};
}

std::optional<std::size_t> read_stream(ChildStream stream, std::span<char> into) {
  DWORD count = 0;
  // A pipe whose writers are all gone fails with ERROR_BROKEN_PIPE: that is its end.
  if (::ReadFile(as_handle(stream.handle), into.data(), static_cast<DWORD>(into.size()), &count, nullptr)) return count;
  return ::GetLastError() == ERROR_BROKEN_PIPE ? std::optional<std::size_t>(0) : std::nullopt;
}

void close_stream(ChildStream stream) { ::CloseHandle(as_handle(stream.handle)); }

// Closes the process handle, so it may be called only once for each child.
int wait_for_child(Child& child) {
  const HANDLE process = as_handle(child.process);
  ::WaitForSingleObject(process, INFINITE);
  DWORD code = 0;
  const bool known = ::GetExitCodeProcess(process, &code);
  ::CloseHandle(process);
  child.process = -1;
  // Exit codes above 0x7FFFFFFF come out negative: 0xC0000005 gives -1073741819. An unknown code
  // gives -1.
  return known ? static_cast<int>(code) : -1;
}

void end_child_tree(const Child& child) {
  auto tree = process_tree(child.pid);
  // Goes through the list from its last process to its first. One that cannot be opened, perhaps
  // because it has already ended, is skipped and the rest are still ended.
  for (auto pid = tree.rbegin(); pid != tree.rend(); ++pid) {
    const HANDLE process = ::OpenProcess(PROCESS_TERMINATE, FALSE, static_cast<DWORD>(*pid));
    if (!process) continue;
    ::TerminateProcess(process, 1);
    ::CloseHandle(process);
  }
}

}  // namespace platform
