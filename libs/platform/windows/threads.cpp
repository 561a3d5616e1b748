#include "platform/threads.hpp"

#include <windows.h>

namespace platform {

base::Result<void> start_thread_and_join(std::string_view, std::size_t stack_bytes, const std::function<void()>& work) {
  const auto entry = [](LPVOID data) -> DWORD {
    (*static_cast<const std::function<void()>*>(data))();
    return 0;
  };
  // The size is the reserve, not the first commit, as the main thread's stack is sized.
  HANDLE thread = CreateThread(nullptr, stack_bytes, entry, const_cast<std::function<void()>*>(&work),
                               STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  if (!thread)
    return base::fail(base::Error::io("unable to create thread with " + std::to_string(stack_bytes >> 20) +
                                      "MiB stack: error " + std::to_string(GetLastError())));
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
  return {};
}

}  // namespace platform
