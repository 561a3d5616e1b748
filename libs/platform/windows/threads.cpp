#include "platform/threads.hpp"

#include <windows.h>

#include <exception>
#include <string>

namespace platform {

namespace {

struct Job {
  std::function<void()> work;
  std::string failure;
  bool failed = false;
};

DWORD WINAPI run_job(LPVOID data) {
  auto* job = static_cast<Job*>(data);
  try {
    job->work();
  } catch (const std::exception& error) {
    job->failed = true;
    job->failure = error.what();
  } catch (...) {
    job->failed = true;
    job->failure = "thread panicked";
  }
  return 0;
}

}  // namespace

base::Result<void> run_on_thread(std::string_view, std::size_t stack_bytes, std::function<void()> work) {
  Job job{std::move(work), {}, false};
  // The size is the reserve, not the first commit, as the main thread's stack is sized.
  HANDLE thread = CreateThread(nullptr, stack_bytes, run_job, &job, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  if (!thread)
    return base::fail(base::Error::io("unable to create thread with " + std::to_string(stack_bytes >> 20) +
                                      "MiB stack: error " + std::to_string(GetLastError())));
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
  if (job.failed) return base::fail(base::Error::join(job.failure));
  return {};
}

}  // namespace platform
