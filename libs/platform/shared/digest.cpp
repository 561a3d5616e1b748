// The parts of the digest facility that stand on Hasher and random_bytes alone, the same on every system.
#include "platform/digest.hpp"

#include "base/text.hpp"

namespace platform {

std::string Hasher::finish_hex() { return base::to_hex(finish()); }

std::string digest_raw(DigestKind kind, std::string_view bytes) {
  Hasher hasher(kind);
  hasher.update(bytes);
  return hasher.finish();
}

std::string digest_hex(DigestKind kind, std::string_view bytes) { return base::to_hex(digest_raw(kind, bytes)); }

std::string random_uuid() {
  std::string bytes = random_bytes(16);
  bytes[6] = static_cast<char>((bytes[6] & 0x0F) | 0x40);
  bytes[8] = static_cast<char>((bytes[8] & 0x3F) | 0x80);
  const std::string hex = base::to_hex(bytes);
  return hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" + hex.substr(16, 4) + "-" +
         hex.substr(20);
}

}  // namespace platform
