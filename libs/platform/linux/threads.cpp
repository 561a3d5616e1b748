#include "platform/threads.hpp"

#include <pthread.h>

#include <cstring>
#include <exception>
#include <string>

namespace platform {

namespace {

struct Job {
  std::function<void()> work;
  std::string failure;
  bool failed = false;
};

void* run_job(void* data) {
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
  return nullptr;
}

}  // namespace

base::Result<void> run_on_thread(std::string_view name, std::size_t stack_bytes, std::function<void()> work) {
  Job job{std::move(work), {}, false};
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  int error = pthread_attr_setstacksize(&attributes, stack_bytes);
  pthread_t thread{};
  if (error == 0) error = pthread_create(&thread, &attributes, run_job, &job);
  pthread_attr_destroy(&attributes);
  if (error != 0)
    return base::fail(base::Error::io("unable to create thread with " + std::to_string(stack_bytes >> 20) +
                                      "MiB stack: " + std::strerror(error)));
  // The system keeps thread names to 15 bytes.
  pthread_setname_np(thread, std::string(name.substr(0, 15)).c_str());
  pthread_join(thread, nullptr);
  if (job.failed) return base::fail(base::Error::join(job.failure));
  return {};
}

}  // namespace platform
