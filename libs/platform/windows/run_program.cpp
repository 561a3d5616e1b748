#include <windows.h>
// windows.h first: the other system headers need its types.

#include <string>
#include <thread>
#include <vector>

#include "command_line.hpp"
#include "platform/process.hpp"
#include "wide.hpp"

namespace platform {

namespace {

class Handle {
 public:
  Handle() = default;
  explicit Handle(HANDLE handle) : handle_(handle) {}
  ~Handle() { reset(); }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;

  HANDLE get() const { return handle_; }
  HANDLE* out() { return &handle_; }
  void reset() {
    if (handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE) ::CloseHandle(handle_);
    handle_ = nullptr;
  }

 private:
  HANDLE handle_ = nullptr;
};

base::Error last_failure(const std::filesystem::path& program) {
  return base::Error::io(windows::error_text(::GetLastError()) + " (" + windows::to_utf8(program.native()) + ")");
}

// A pipe whose write end alone goes to the child.
bool make_pipe(Handle& read_end, Handle& write_end) {
  SECURITY_ATTRIBUTES security{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  if (!::CreatePipe(read_end.out(), write_end.out(), &security, 0)) return false;
  return ::SetHandleInformation(read_end.get(), HANDLE_FLAG_INHERIT, 0) != 0;
}

void read_all(HANDLE pipe, std::string& sink) {
  char block[16 * 1024];
  DWORD count = 0;
  while (::ReadFile(pipe, block, sizeof(block), &count, nullptr) && count > 0) sink.append(block, count);
}

}  // namespace

base::Result<Finished> run_program(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                                   std::optional<std::chrono::milliseconds> time_limit) {
  Handle output_read, output_write, errors_read, errors_write, input;
  if (!make_pipe(output_read, output_write) || !make_pipe(errors_read, errors_write))
    return base::fail(last_failure(program));
  const HANDLE own_input = ::GetStdHandle(STD_INPUT_HANDLE);
  if (own_input != nullptr && own_input != INVALID_HANDLE_VALUE)
    ::DuplicateHandle(::GetCurrentProcess(), own_input, ::GetCurrentProcess(), input.out(), 0, TRUE,
                      DUPLICATE_SAME_ACCESS);

  // Only these handles reach the child, whatever else of ours is inheritable.
  std::vector<HANDLE> inherited{output_write.get(), errors_write.get()};
  if (input.get() != nullptr) inherited.push_back(input.get());
  SIZE_T size = 0;
  ::InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
  std::vector<char> storage(size);
  auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage.data());
  if (!::InitializeProcThreadAttributeList(attributes, 1, 0, &size)) return base::fail(last_failure(program));
  const bool listed = ::UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited.data(),
                                                  inherited.size() * sizeof(HANDLE), nullptr, nullptr);

  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof(startup);
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  startup.StartupInfo.hStdInput = input.get();
  startup.StartupInfo.hStdOutput = output_write.get();
  startup.StartupInfo.hStdError = errors_write.get();
  startup.lpAttributeList = attributes;
  std::wstring line = windows::command_line(program, arguments);
  PROCESS_INFORMATION process{};
  const bool started = listed && ::CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE,
                                                  CREATE_NO_WINDOW | EXTENDED_STARTUPINFO_PRESENT, nullptr, nullptr,
                                                  &startup.StartupInfo, &process);
  const auto failure = started ? base::Error::io("") : last_failure(program);
  ::DeleteProcThreadAttributeList(attributes);
  if (!started) return base::fail(failure);
  ::CloseHandle(process.hThread);
  const Handle child(process.hProcess);
  // Our copies of the write ends must go, or the readers would never see the end of the streams.
  output_write.reset();
  errors_write.reset();
  input.reset();

  Finished finished;
  std::thread output_reader([&] { read_all(output_read.get(), finished.output); });
  std::thread errors_reader([&] { read_all(errors_read.get(), finished.errors); });
  const DWORD wait = time_limit ? static_cast<DWORD>(time_limit->count()) : INFINITE;
  if (::WaitForSingleObject(child.get(), wait) == WAIT_TIMEOUT) {
    ::TerminateProcess(child.get(), 1);
    ::WaitForSingleObject(child.get(), INFINITE);
    finished.timed_out = true;
  }
  output_reader.join();
  errors_reader.join();
  DWORD code = 0;
  ::GetExitCodeProcess(child.get(), &code);
  finished.exit_code = finished.timed_out ? -1 : static_cast<int>(code);
  return finished;
}

}  // namespace platform
