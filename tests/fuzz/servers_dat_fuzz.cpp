// The game's server list: plain or gzip-compressed tags, from a file any program may have written.
// Besides not crashing, the tag reader keeps what it builds within a small multiple of its input:
// every allocation is counted, and the most held at once is checked against the input's size.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <string_view>

#include "base/gzip.hpp"
#include "core/servers/known_servers.hpp"
#include "core/servers/nbt.hpp"

namespace {

std::size_t held = 0;
std::size_t most_held = 0;

// Each block carries its size in front, so that a release knows what it gives back.
constexpr std::size_t header = alignof(std::max_align_t);

void* take(std::size_t size) {
  auto* block = static_cast<unsigned char*>(std::malloc(size + header));
  if (!block) throw std::bad_alloc();
  *reinterpret_cast<std::size_t*>(block) = size;
  held += size;
  if (held > most_held) most_held = held;
  return block + header;
}

void give_back(void* pointer) {
  if (!pointer) return;
  auto* block = static_cast<unsigned char*>(pointer) - header;
  held -= *reinterpret_cast<std::size_t*>(block);
  std::free(block);
}

}  // namespace

void* operator new(std::size_t size) { return take(size); }
void* operator new[](std::size_t size) { return take(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return take(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* pointer) noexcept { give_back(pointer); }
void operator delete[](void* pointer) noexcept { give_back(pointer); }
void operator delete(void* pointer, std::size_t) noexcept { give_back(pointer); }
void operator delete[](void* pointer, std::size_t) noexcept { give_back(pointer); }
void operator delete(void* pointer, const std::nothrow_t&) noexcept { give_back(pointer); }
void operator delete[](void* pointer, const std::nothrow_t&) noexcept { give_back(pointer); }

void check_memory_of_reading(std::string_view bytes) {
  const std::size_t before = held;
  most_held = held;
  { const auto tags = core::nbt::read_root(bytes); }
  // The reader's budget is a few bytes per input byte; vectors that grow by doubling may hold up to
  // three times what they keep while they move.
  if (most_held - before > 3 * (1024 * 1024 + 4 * bytes.size()) + 64 * 1024) __builtin_trap();
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  check_memory_of_reading(bytes);
  // A packed file is read once unpacked, where a few kilobytes become megabytes of tags.
  if (const auto unpacked = base::gunzip(bytes, 32 * 1024 * 1024)) check_memory_of_reading(*unpacked);

  const auto servers = core::parse_servers_dat(bytes);
  for (const auto& server : servers)
    if (server.ip.empty()) __builtin_trap();
  return 0;
}
