// The records an instance folder holds, which the game, a pack or a hand editor may have written: a
// record that reads must write back as text that reads as the same record.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "base/json.hpp"
#include "base/record.hpp"
#include "config/records.hpp"
#include "core/instance/content_meta.hpp"

namespace {

template <typename T>
void survives_a_round_trip(std::string_view text) {
  const auto read = base::parse_as<T>(text);
  if (!read) return;
  const auto again = base::parse_as<T>(base::to_pretty(base::JsonCodec<T>::write(*read)));
  if (!again || *again != *read) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  survives_a_round_trip<config::InstanceConfig>(text);
  survives_a_round_trip<std::map<std::string, config::ModMeta>>(text);
  survives_a_round_trip<config::PackSource>(text);
  return 0;
}
