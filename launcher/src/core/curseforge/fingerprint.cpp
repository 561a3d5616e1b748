#include "core/curseforge/fingerprint.hpp"

#include <algorithm>
#include <string>

#include "base/files.hpp"

namespace core::curseforge {

namespace {

bool is_skipped(char byte) { return byte == '\t' || byte == '\n' || byte == '\r' || byte == ' '; }

std::uint32_t murmur2(std::string_view data, std::uint32_t seed) {
  constexpr std::uint32_t m = 0x5bd1e995;
  constexpr int r = 24;
  auto h = seed ^ static_cast<std::uint32_t>(data.size());
  auto byte = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(data[i])); };
  std::size_t at = 0;
  for (; at + 4 <= data.size(); at += 4) {
    auto k = byte(at) | byte(at + 1) << 8 | byte(at + 2) << 16 | byte(at + 3) << 24;
    k *= m;
    k ^= k >> r;
    k *= m;
    h *= m;
    h ^= k;
  }
  switch (data.size() - at) {
    case 3:
      h ^= byte(at + 2) << 16;
      [[fallthrough]];
    case 2:
      h ^= byte(at + 1) << 8;
      [[fallthrough]];
    case 1:
      h ^= byte(at);
      h *= m;
  }
  h ^= h >> 13;
  h *= m;
  h ^= h >> 15;
  return h;
}

}  // namespace

std::uint32_t fingerprint(std::string_view bytes) {
  std::string kept;
  kept.reserve(bytes.size());
  std::ranges::copy_if(bytes, std::back_inserter(kept), [](char c) { return !is_skipped(c); });
  return murmur2(kept, 1);
}

base::Result<std::uint32_t> file_fingerprint(const std::filesystem::path& file) {
  return fingerprint(TRY(base::read_file(file)));
}

}  // namespace core::curseforge
