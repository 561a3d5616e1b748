// Any JSON document from outside, as every reader of the services' answers and the packs' indexes
// takes it. Besides not crashing, what it costs in memory while it is read and held stays within a
// small multiple of its size (every allocation is counted, and the most held at once is checked),
// and a document that reads writes back as text that reads the same, with the positions kept or not.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/json.hpp"
#include "held_memory.hpp"

namespace {

// What the reader promises: a small multiple of the text, and a little for any small text. The
// reader's own count stops at ten times the text, fifteen with the positions kept; the blocks it
// counts are somewhat larger than that count, as the library's containers grow.
std::size_t allowed(std::size_t size) { return 24 * size + 256 * 1024; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (const auto positions : {base::Positions::dropped, base::Positions::kept}) {
    const auto before = held_memory::start_counting();
    {
      const auto parsed = base::parse_json(text, positions);
      if (held_memory::most_held - before > allowed(size)) __builtin_trap();
      if (!parsed) continue;
      const auto written = base::to_compact(parsed->value);
      const auto again = base::parse_json(written, positions);
      if (!again || again->value != parsed->value) __builtin_trap();
    }
  }
  return 0;
}
