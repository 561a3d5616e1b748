#include "core/curseforge/fingerprint.hpp"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "base/files.hpp"
#include "platform/input_file.hpp"

namespace core::curseforge {

namespace {

bool is_skipped(char byte) { return byte == '\t' || byte == '\n' || byte == '\r' || byte == ' '; }

// MurmurHash2 fed a byte at a time; it starts from the length of all it will be given.
class Murmur2 {
 public:
  Murmur2(std::uint32_t seed, std::uint64_t length) : h_(seed ^ static_cast<std::uint32_t>(length)) {}

  void add(unsigned char byte) {
    k_ |= static_cast<std::uint32_t>(byte) << (8 * held_);
    if (++held_ < 4) return;
    k_ *= m;
    k_ ^= k_ >> r;
    k_ *= m;
    h_ *= m;
    h_ ^= k_;
    k_ = 0;
    held_ = 0;
  }

  std::uint32_t finish() {
    if (held_ > 0) {
      h_ ^= k_;
      h_ *= m;
    }
    h_ ^= h_ >> 13;
    h_ *= m;
    h_ ^= h_ >> 15;
    return h_;
  }

 private:
  static constexpr std::uint32_t m = 0x5bd1e995;
  static constexpr int r = 24;
  std::uint32_t h_;
  std::uint32_t k_ = 0;
  int held_ = 0;
};

// Hands `use` the file's bytes block by block.
base::Result<void> each_block(const std::filesystem::path& path, const std::function<void(std::string_view)>& use) {
  auto file = platform::InputFile::open(path);
  if (!file) return base::fail(base::io_error(file.error(), path));
  std::vector<char> block(256 * 1024);
  for (;;) {
    const auto count = file->read(block);
    if (!count) return base::fail(base::io_error(count.error(), path));
    if (*count == 0) return {};
    use(std::string_view(block.data(), *count));
  }
}

std::uint64_t kept_bytes(std::string_view bytes) {
  return static_cast<std::uint64_t>(std::ranges::count_if(bytes, [](char c) { return !is_skipped(c); }));
}

void add_kept(Murmur2& hash, std::string_view bytes) {
  for (const char c : bytes)
    if (!is_skipped(c)) hash.add(static_cast<unsigned char>(c));
}

}  // namespace

std::uint32_t fingerprint(std::string_view bytes) {
  Murmur2 hash(1, kept_bytes(bytes));
  add_kept(hash, bytes);
  return hash.finish();
}

// Two passes, as the hash begins with the length of what it covers, so that a file of any size costs one
// block of memory.
base::Result<std::uint32_t> file_fingerprint(const std::filesystem::path& file) {
  std::uint64_t kept = 0;
  TRY_VOID(each_block(file, [&](std::string_view block) { kept += kept_bytes(block); }));
  Murmur2 hash(1, kept);
  TRY_VOID(each_block(file, [&](std::string_view block) { add_kept(hash, block); }));
  return hash.finish();
}

}  // namespace core::curseforge
