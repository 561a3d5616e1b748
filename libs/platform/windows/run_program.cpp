#include <windows.h>
// windows.h first: the other system headers need its types.

#include <string>
#include <thread>
#include <vector>

#include "platform/process.hpp"
#include "spawn.hpp"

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

void read_all(HANDLE pipe, std::string& sink) {
  char block[16 * 1024];
  DWORD count = 0;
  while (::ReadFile(pipe, block, sizeof(block), &count, nullptr) && count > 0) sink.append(block, count);
}

}  // namespace

base::Result<Finished> run_program(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                                   std::optional<std::chrono::milliseconds> time_limit) {
  Handle output_read, output_write, errors_read, errors_write, input;
  if (!windows::make_pipe(*output_read.out(), *output_write.out()) ||
      !windows::make_pipe(*errors_read.out(), *errors_write.out()))
    return base::fail(windows::start_failure(program));
  const HANDLE own_input = ::GetStdHandle(STD_INPUT_HANDLE);
  if (own_input != nullptr && own_input != INVALID_HANDLE_VALUE)
    ::DuplicateHandle(::GetCurrentProcess(), own_input, ::GetCurrentProcess(), input.out(), 0, TRUE,
                      DUPLICATE_SAME_ACCESS);
  const auto process = TRY(windows::spawn(
      program, arguments, {.input = input.get(), .output = output_write.get(), .errors = errors_write.get()}));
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
