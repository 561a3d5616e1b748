#pragma once
// Digests and randomness from the system's cryptography.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace platform {

enum class DigestKind { sha1, sha256, sha512 };

class Hasher {
 public:
  explicit Hasher(DigestKind kind);
  ~Hasher();
  Hasher(Hasher&&) noexcept;
  Hasher& operator=(Hasher&&) noexcept;

  void update(std::string_view bytes);
  // The raw digest; the hasher is spent afterwards.
  std::string finish();
  std::string finish_hex();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

std::string digest_hex(DigestKind kind, std::string_view bytes);
std::string digest_raw(DigestKind kind, std::string_view bytes);

std::string random_bytes(std::size_t count);
// A random (version 4) UUID in its usual hyphenated lower-case form.
std::string random_uuid();

}  // namespace platform
