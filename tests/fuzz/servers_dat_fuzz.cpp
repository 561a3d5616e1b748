// The game's server list: plain or gzip-compressed tags, from a file any program may have written.
// Besides not crashing, the server list costs memory only for the servers it keeps: every allocation
// is counted, and the most held at once is checked against the input's size.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/gzip.hpp"
#include "core/servers/known_servers.hpp"
#include "held_memory.hpp"

// A packed file is unpacked whole first, up to the reader's limit, a string that may hold up to twice
// what it keeps while it grows.
constexpr std::size_t largest_unpacked = 64 * 1024 * 1024;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  // A packed file is read once unpacked, where a few kilobytes become megabytes of tags.
  const auto unpacked = base::gunzip(bytes, largest_unpacked);
  const std::size_t document = bytes.size() + (unpacked ? unpacked->size() : 0);

  const std::size_t before = held_memory::start_counting();
  {
    const auto servers = core::parse_servers_dat(bytes);
    for (const auto& server : servers)
      if (server.ip.empty()) __builtin_trap();
  }
  // A server takes at least nine bytes of the document and a record of three strings in memory; the
  // list of them may hold up to three times that while it grows.
  const std::size_t per_server = sizeof(core::KnownServer) + 16;
  const std::size_t unpacking = bytes.starts_with("\x1f\x8b") ? 2 * largest_unpacked : 0;
  if (held_memory::most_held - before > 3 * per_server * (document / 9 + 1) + 2 * document + unpacking + 64 * 1024)
    __builtin_trap();
  return 0;
}
