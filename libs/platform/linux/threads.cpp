/*
 * Runs a function on a new thread with a stack of the requested size and blocks until it has
 * finished. Because the caller waits, the function is passed by pointer and not copied.
 */
#include "platform/threads.hpp"

#include <pthread.h>

#include <cstring>

namespace platform {

base::Result<void> start_thread_and_join(std::string_view name, std::size_t stack_bytes,
                                         const std::function<void()>& work) {
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  // A size the system refuses skips the creation and is reported by the same message below.
  int error = pthread_attr_setstacksize(&attributes, stack_bytes);
  pthread_t thread{};
  const auto entry = [](void* data) -> void* {
    (*static_cast<const std::function<void()>*>(data))();
    return nullptr;
  };
  if (error == 0) error = pthread_create(&thread, &attributes, entry, const_cast<std::function<void()>*>(&work));
  pthread_attr_destroy(&attributes);
  // These calls return their error instead of setting errno. The shift turns bytes into MiB:
  // 8388608 is shown as 8.
  if (error != 0)
    return base::fail(base::Error::io("unable to create thread with " + std::to_string(stack_bytes >> 20) +
                                      "MiB stack: " + std::strerror(error)));
  // The system keeps thread names to 15 bytes.
  pthread_setname_np(thread, std::string(name.substr(0, 15)).c_str());
  pthread_join(thread, nullptr);
  return {};
}

}  // namespace platform
