#pragma once
// Counts every allocation of a fuzz target, so that it can check the most its reader held at once
// against the input's size. Included by one file of a target: it replaces the global allocation
// functions of the whole program.

#include <cstddef>
#include <cstdlib>
#include <new>

namespace held_memory {

inline std::size_t held = 0;
inline std::size_t most_held = 0;

// Each block carries its size in front, so that a release knows what it gives back.
constexpr std::size_t header = alignof(std::max_align_t);

inline void* take(std::size_t size) {
  auto* block = static_cast<unsigned char*>(std::malloc(size + header));
  if (!block) throw std::bad_alloc();
  *reinterpret_cast<std::size_t*>(block) = size;
  held += size;
  if (held > most_held) most_held = held;
  return block + header;
}

inline void give_back(void* pointer) {
  if (!pointer) return;
  auto* block = static_cast<unsigned char*>(pointer) - header;
  held -= *reinterpret_cast<std::size_t*>(block);
  std::free(block);
}

// What is held now, from which the most held is counted again.
inline std::size_t start_counting() {
  most_held = held;
  return held;
}

}  // namespace held_memory

void* operator new(std::size_t size) { return held_memory::take(size); }
void* operator new[](std::size_t size) { return held_memory::take(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return held_memory::take(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* pointer) noexcept { held_memory::give_back(pointer); }
void operator delete[](void* pointer) noexcept { held_memory::give_back(pointer); }
void operator delete(void* pointer, std::size_t) noexcept { held_memory::give_back(pointer); }
void operator delete[](void* pointer, std::size_t) noexcept { held_memory::give_back(pointer); }
void operator delete(void* pointer, const std::nothrow_t&) noexcept { held_memory::give_back(pointer); }
void operator delete[](void* pointer, const std::nothrow_t&) noexcept { held_memory::give_back(pointer); }
