// A pack archive, unpacked as an import places its entries: whatever the archive holds, nothing may
// appear outside the folder it is unpacked into, and no link inside it.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/modpack/archive.hpp"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Named after the fuzzer's fork server, whose children run one at a time: an input that was stopped
  // halfway leaves its folder to the next one to clear, not behind in the temporary folder.
  const auto work = fs::temp_directory_path() / ("pellisar-fuzz-" + std::to_string(::getppid()));
  fs::remove_all(work);
  fs::create_directories(work / "instance");
  const auto archive = work / "pack.zip";
  std::ofstream(archive, std::ios::binary)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));

  (void)core::modpack::unpack_placed(archive, work / "instance",
                                     [](const core::modpack::EntryName& entry) { return entry.name; });
  for (const auto& item : fs::directory_iterator(work))
    if (item.path().filename() != "instance" && item.path().filename() != "pack.zip") __builtin_trap();
  for (const auto& item : fs::recursive_directory_iterator(work / "instance"))
    if (item.is_symlink()) __builtin_trap();
  fs::remove_all(work);
  return 0;
}
