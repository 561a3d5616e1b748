#include "base/memory.hpp"

#include <atomic>
#include <cstdlib>
#include <new>

namespace base {

namespace {

// Enough for what unwinding a command allocates, far less than the program holds at rest. Its pages
// are never touched: what a shortage lacks is as often address space as memory.
constexpr std::size_t reserve_bytes = 16 * 1024 * 1024;

std::atomic<void*> reserve{nullptr};

void let_reserve_go() {
  if (void* held = reserve.exchange(nullptr)) std::free(held);
  throw std::bad_alloc();
}

}  // namespace

void keep_memory_reserve() {
  if (reserve.load(std::memory_order_relaxed)) return;
  void* block = std::malloc(reserve_bytes);
  if (!block) return;
  void* none = nullptr;
  if (!reserve.compare_exchange_strong(none, block)) std::free(block);
  std::set_new_handler(let_reserve_go);
}

}  // namespace base
