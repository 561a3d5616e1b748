/*
 * Computes digests with OpenSSL's EVP interface and draws random bytes from its generator. A
 * Hasher is set up for one algorithm, fed by update as often as needed and read once by finish. A
 * moved-from Hasher has no state left and must not be used.
 */
#include "platform/digest.hpp"

#include <stdexcept>

#include <openssl/evp.h>
#include <openssl/rand.h>

namespace platform {

struct Hasher::State {
  EVP_MD_CTX* context = EVP_MD_CTX_new();
  ~State() { EVP_MD_CTX_free(context); }
};

namespace {
const EVP_MD* algorithm(DigestKind kind) {
  switch (kind) {
    case DigestKind::sha1:
      return EVP_sha1();
    case DigestKind::sha256:
      return EVP_sha256();
    case DigestKind::sha512:
      return EVP_sha512();
  }
  return EVP_sha256();
}
}  // namespace

Hasher::Hasher(DigestKind kind) : state_(std::make_unique<State>()) {
  // A throw here still frees the context, since state_ is already built and its destructor runs.
  if (state_->context == nullptr || EVP_DigestInit_ex(state_->context, algorithm(kind), nullptr) != 1)
    throw std::runtime_error("digest unavailable");
}
Hasher::~Hasher() = default;
Hasher::Hasher(Hasher&&) noexcept = default;
Hasher& Hasher::operator=(Hasher&&) noexcept = default;

void Hasher::update(std::string_view bytes) { EVP_DigestUpdate(state_->context, bytes.data(), bytes.size()); }

std::string Hasher::finish() {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  EVP_DigestFinal_ex(state_->context, digest, &size);
  // The result is raw bytes, not hex: 20 for sha1, 32 for sha256, 64 for sha512.
  return std::string(reinterpret_cast<const char*>(digest), size);
}

std::string random_bytes(std::size_t count) {
  std::string out(count, '\0');
  // The generator takes an int, so `count` must fit one.
  if (RAND_bytes(reinterpret_cast<unsigned char*>(out.data()), static_cast<int>(count)) != 1)
    throw std::runtime_error("random source unavailable");
  return out;
}

}  // namespace platform
