// The game's server list: plain or gzip-compressed tags, from a file any program may have written.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/servers/known_servers.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto servers = core::parse_servers_dat({reinterpret_cast<const char*>(data), size});
  for (const auto& server : servers)
    if (server.ip.empty()) __builtin_trap();
  return 0;
}
