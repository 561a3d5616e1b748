// A pack's index, as a stranger's archive carries it: every path it names must land inside the
// instance folder, and never on the launcher's own records.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/json.hpp"
#include "base/paths.hpp"
#include "core/modpack/index.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto document = base::parse_json({reinterpret_cast<const char*>(data), size});
  if (!document) return 0;
  const auto& index = document->value;
  (void)core::modpack::game_setup_of(index);
  (void)core::modpack::installed_files_of(index);
  const std::filesystem::path folder = "/instances/fuzzed";
  for (const auto& file : core::modpack::index_files(index)) {
    const auto target = core::modpack::pack_target(folder, file.path);
    if (!target) continue;
    if (!base::is_within(folder, *target)) __builtin_trap();
    if (core::modpack::launcher_record(base::to_text(target->lexically_relative(folder))) !=
        core::modpack::LauncherRecord::none)
      __builtin_trap();
  }
  return 0;
}
