// Any bytes as a ZIP archive, read entry by entry and then unpacked: no entry hands over more than the
// size it declares, a document read whole stays within its limit, nothing lands outside the folder or
// as a link, and the files unpacked hold no more than the archive declares in all.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "base/zip.hpp"

namespace fs = std::filesystem;

namespace {

constexpr std::size_t document_limit = 4096;

void read_every_entry(const fs::path& archive) {
  auto reader = base::zip::Reader::open(archive);
  if (!reader) return;
  for (bool whole = false;; whole = !whole) {
    const auto entry = reader->next();
    if (!entry || !*entry) return;
    if (whole) {
      const auto bytes = reader->read(document_limit);
      if (bytes && (bytes->size() > document_limit || bytes->size() > (*entry)->size)) __builtin_trap();
      continue;
    }
    std::uint64_t handed = 0;
    (void)reader->read_blocks([&](std::string_view block) -> base::Result<void> {
      handed += block.size();
      if (handed > (*entry)->size) __builtin_trap();
      return {};
    });
  }
}

std::uint64_t bytes_below(const fs::path& folder) {
  std::uint64_t total = 0;
  for (const auto& item : fs::recursive_directory_iterator(folder)) {
    if (item.is_symlink()) __builtin_trap();
    if (item.is_regular_file()) total += item.file_size();
  }
  return total;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Named after the fuzzer's fork server, whose children run one at a time: an input that was stopped
  // halfway leaves its folder to the next one to clear, not behind in the temporary folder.
  const auto work = fs::temp_directory_path() / ("pellisar-zip-fuzz-" + std::to_string(::getppid()));
  fs::remove_all(work);
  fs::create_directories(work);
  const auto archive = work / "archive.zip";
  std::ofstream(archive, std::ios::binary)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));

  read_every_entry(archive);
  const auto declared = base::zip::declared_size(archive);
  (void)base::zip::unpack(archive, work / "folder");
  for (const auto& item : fs::directory_iterator(work))
    if (item.path().filename() != "folder" && item.path().filename() != "archive.zip") __builtin_trap();
  if (fs::exists(work / "folder") && bytes_below(work / "folder") > declared.value_or(UINT64_MAX)) __builtin_trap();
  fs::remove_all(work);
  return 0;
}
