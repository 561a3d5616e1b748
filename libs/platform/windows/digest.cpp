/*
 * Computes digests and random bytes with the CNG library of Windows. Each Hasher owns one hash
 * object, made from a provider that all hashers of its kind share; bytes go in through update, in
 * as many calls as needed, and finish gives the raw digest once.
 */
#include "platform/digest.hpp"

#include <windows.h>
// windows.h first: the other system headers need its types.

#include <bcrypt.h>
#include <stdexcept>

namespace platform {

namespace {

// Opening a provider is slow, and a provider serves any number of threads, so each is opened once.
class Provider {
 public:
  // Throwing here leaves the static in provider() uninitialised, so the next call tries to open it
  // again.
  explicit Provider(const wchar_t* algorithm) {
    if (!BCRYPT_SUCCESS(::BCryptOpenAlgorithmProvider(&handle_, algorithm, nullptr, 0)))
      throw std::runtime_error("digest unavailable");
  }
  ~Provider() { ::BCryptCloseAlgorithmProvider(handle_, 0); }
  Provider(const Provider&) = delete;
  Provider& operator=(const Provider&) = delete;

  BCRYPT_ALG_HANDLE handle() const { return handle_; }

 private:
  BCRYPT_ALG_HANDLE handle_ = nullptr;
};

// Each provider is opened on first use of its kind, and C++ makes that initialisation happen once
// even when threads race. SHA-256 also serves a value outside the enumerators.
BCRYPT_ALG_HANDLE provider(DigestKind kind) {
  switch (kind) {
    case DigestKind::sha1: {
      static const Provider sha1(BCRYPT_SHA1_ALGORITHM);
      return sha1.handle();
    }
    case DigestKind::sha256:
      break;
    case DigestKind::sha512: {
      static const Provider sha512(BCRYPT_SHA512_ALGORITHM);
      return sha512.handle();
    }
  }
  static const Provider sha256(BCRYPT_SHA256_ALGORITHM);
  return sha256.handle();
}

}  // namespace

struct Hasher::State {
  BCRYPT_HASH_HANDLE hash = nullptr;
  DWORD size = 0;
  // The handle is still null if the constructor of Hasher failed before creating the hash.
  ~State() {
    if (hash != nullptr) ::BCryptDestroyHash(hash);
  }
};

Hasher::Hasher(DigestKind kind) : state_(std::make_unique<State>()) {
  const BCRYPT_ALG_HANDLE algorithm = provider(kind);
  ULONG written = 0;
  // The digest length comes from the provider: 20 bytes for SHA-1, 32 for SHA-256, 64 for SHA-512.
  // The null object buffer makes CNG allocate the hash's memory itself.
  const bool ok =
      BCRYPT_SUCCESS(::BCryptGetProperty(algorithm, BCRYPT_HASH_LENGTH, reinterpret_cast<PUCHAR>(&state_->size),
                                         sizeof(state_->size), &written, 0)) &&
      BCRYPT_SUCCESS(::BCryptCreateHash(algorithm, &state_->hash, nullptr, 0, nullptr, 0, 0));
  if (!ok) throw std::runtime_error("digest unavailable");
}
Hasher::~Hasher() = default;
Hasher::Hasher(Hasher&&) noexcept = default;
Hasher& Hasher::operator=(Hasher&&) noexcept = default;

void Hasher::update(std::string_view bytes) {
  // BCryptHashData takes at most 4 GiB at a time.
  while (!bytes.empty()) {
    // 2.5 GiB goes in as pieces of 1, 1 and 0.5 GiB.
    const std::size_t chunk = std::min<std::size_t>(bytes.size(), 1u << 30);
    auto* data = reinterpret_cast<PUCHAR>(const_cast<char*>(bytes.data()));
    ::BCryptHashData(state_->hash, data, static_cast<ULONG>(chunk), 0);
    bytes.remove_prefix(chunk);
  }
}

// The hash is not created as reusable, so neither update nor finish may follow this.
std::string Hasher::finish() {
  std::string digest(state_->size, '\0');
  ::BCryptFinishHash(state_->hash, reinterpret_cast<PUCHAR>(digest.data()), state_->size, 0);
  return digest;
}

std::string random_bytes(std::size_t count) {
  std::string out(count, '\0');
  auto* buffer = reinterpret_cast<PUCHAR>(out.data());
  // The system's preferred generator is asked for by flag, which requires the null algorithm
  // handle.
  if (!BCRYPT_SUCCESS(::BCryptGenRandom(nullptr, buffer, static_cast<ULONG>(count), BCRYPT_USE_SYSTEM_PREFERRED_RNG)))
    throw std::runtime_error("random source unavailable");
  return out;
}

}  // namespace platform
