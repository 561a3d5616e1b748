// A game version record, as a metadata service or a loader's installer gives it, through the reader
// and the command line that a launch builds from it.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/json.hpp"
#include "core/game/launch/command_line.hpp"

using namespace core::game;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto record = read_version_info(text);
  if (!record) return 0;
  auto document = base::parse_json(text);
  if (!document) return 0;
  launch::CommandLineInput input;
  input.chain.push_back({record->id.value_or("fuzzed"), document->value, *record});
  input.folders = {"game", "libraries", "assets", "natives", "client.jar", "version"};
  input.host = {"linux", "x86_64", ':'};
  input.player = {"Player", "00000000-0000-0000-0000-000000000001", "token", "mojang"};
  input.server = "example.test:25570";
  (void)launch::build_command_line(input);
  return 0;
}
