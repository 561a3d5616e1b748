// The game's server list: plain or gzip-compressed tags, from a file any program may have written.
// Besides not crashing, the server list costs memory only for the servers it keeps: every allocation
// is counted, and the most held at once is checked against the input's size.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <string_view>

#include "base/gzip.hpp"
#include "core/servers/known_servers.hpp"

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

// A packed file is unpacked whole first, up to the reader's limit, a string that may hold up to twice
// what it keeps while it grows.
constexpr std::size_t largest_unpacked = 64 * 1024 * 1024;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  // A packed file is read once unpacked, where a few kilobytes become megabytes of tags.
  const auto unpacked = base::gunzip(bytes, largest_unpacked);
  const std::size_t document = bytes.size() + (unpacked ? unpacked->size() : 0);

  const std::size_t before = held;
  most_held = held;
  {
    const auto servers = core::parse_servers_dat(bytes);
    for (const auto& server : servers)
      if (server.ip.empty()) __builtin_trap();
  }
  // A server takes at least nine bytes of the document and a record of three strings in memory; the
  // list of them may hold up to three times that while it grows.
  const std::size_t per_server = sizeof(core::KnownServer) + 16;
  const std::size_t unpacking = bytes.starts_with("\x1f\x8b") ? 2 * largest_unpacked : 0;
  if (most_held - before > 3 * per_server * (document / 9 + 1) + 2 * document + unpacking + 64 * 1024) __builtin_trap();
  return 0;
}
