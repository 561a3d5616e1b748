// Loaded before the program under test (LD_PRELOAD), it makes the system refuse new threads as an
// address-space or process limit does, which no limit does for root: while the file named by
// PELLISAR_REFUSE_THREADS exists, the number written in it is how many more threads may start, and
// every later pthread_create answers EAGAIN. Without the file, threads start as usual.

#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace {

using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);

// Threads started while the file has been there; the count starts again once it is gone.
std::atomic<long> started_while_refusing{0};

// How many threads the file still allows, or -1 when there is no file.
long allowed() {
  const char* flag = std::getenv("PELLISAR_REFUSE_THREADS");
  if (flag == nullptr || *flag == '\0') return -1;
  std::FILE* file = std::fopen(flag, "r");
  if (file == nullptr) return -1;
  long count = 0;
  if (std::fscanf(file, "%ld", &count) != 1) count = 0;
  std::fclose(file);
  return count;
}

}  // namespace

extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*entry)(void*),
                              void* argument) {
  static const auto real = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "pthread_create"));
  const long limit = allowed();
  if (limit < 0) {
    started_while_refusing = 0;
  } else if (started_while_refusing.fetch_add(1) >= limit) {
    return EAGAIN;
  }
  return real(thread, attributes, entry, argument);
}
