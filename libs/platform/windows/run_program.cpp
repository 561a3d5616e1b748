#include <windows.h>
// windows.h first: the other system headers need its types.

#include <algorithm>
#include <string>
#include <system_error>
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

// Reads until the program closes the stream or `kept_bytes` have come; then the stream is closed.
void read_kept(Handle& pipe, std::string& sink, std::size_t kept_bytes) {
  char block[16 * 1024];
  DWORD count = 0;
  while (sink.size() < kept_bytes) {
    const auto wanted = static_cast<DWORD>(std::min(sizeof(block), kept_bytes - sink.size()));
    if (!::ReadFile(pipe.get(), block, wanted, &count, nullptr) || count == 0) break;
    sink.append(block, count);
  }
  pipe.reset();
}

// A job that ends every process in it once its last handle is closed: the program and all it starts.
HANDLE job_ending_all() {
  HANDLE job = ::CreateJobObjectW(nullptr, nullptr);
  if (job == nullptr) return nullptr;
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  ::SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof(limits));
  return job;
}

}  // namespace

base::Result<Finished> run_program(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                                   std::optional<std::chrono::milliseconds> time_limit, std::size_t kept_bytes) {
  Handle output_read, output_write, errors_read, errors_write, input;
  if (!windows::make_pipe(*output_read.out(), *output_write.out()) ||
      !windows::make_pipe(*errors_read.out(), *errors_write.out()))
    return base::fail(windows::start_failure(program));
  const HANDLE own_input = ::GetStdHandle(STD_INPUT_HANDLE);
  if (own_input != nullptr && own_input != INVALID_HANDLE_VALUE)
    ::DuplicateHandle(::GetCurrentProcess(), own_input, ::GetCurrentProcess(), input.out(), 0, TRUE,
                      DUPLICATE_SAME_ACCESS);
  // Started suspended, so that it is in the job before it can start anything of its own.
  const auto process = TRY(windows::spawn(
      program, arguments,
      {.input = input.get(), .output = output_write.get(), .errors = errors_write.get(), .flags = CREATE_SUSPENDED}));
  const Handle job(job_ending_all());
  if (job.get() != nullptr) ::AssignProcessToJobObject(job.get(), process.hProcess);
  ::ResumeThread(process.hThread);
  ::CloseHandle(process.hThread);
  const Handle child(process.hProcess);
  // Our copies of the write ends must go, or the readers would never see the end of the streams.
  output_write.reset();
  errors_write.reset();
  input.reset();

  Finished finished;
  // Both readers or none: a program whose streams nobody reads is ended, and the one reader that
  // started is joined before what it writes into goes.
  std::thread output_reader, errors_reader;
  try {
    output_reader = std::thread([&] { read_kept(output_read, finished.output, kept_bytes); });
    errors_reader = std::thread([&] { read_kept(errors_read, finished.errors, kept_bytes); });
  } catch (const std::system_error& error) {
    ::TerminateProcess(child.get(), 1);
    if (job.get() != nullptr) ::TerminateJobObject(job.get(), 1);
    if (output_reader.joinable()) output_reader.join();
    return base::fail(base::Error::io("unable to create thread: " + error.code().message()));
  }
  const DWORD wait = time_limit ? static_cast<DWORD>(time_limit->count()) : INFINITE;
  if (::WaitForSingleObject(child.get(), wait) == WAIT_TIMEOUT) {
    ::TerminateProcess(child.get(), 1);
    ::WaitForSingleObject(child.get(), INFINITE);
    finished.timed_out = true;
  }
  // What the program started goes with it; until then it could hold the streams open for ever.
  if (job.get() != nullptr) ::TerminateJobObject(job.get(), 1);
  output_reader.join();
  errors_reader.join();
  DWORD code = 0;
  ::GetExitCodeProcess(child.get(), &code);
  finished.exit_code = finished.timed_out ? -1 : static_cast<int>(code);
  return finished;
}

}  // namespace platform
