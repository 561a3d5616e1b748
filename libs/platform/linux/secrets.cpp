/*
 * Encrypts and authenticates text with AES-256-GCM under a key kept in a file in the user's state
 * folder. Sealed data is the nonce, the ciphertext and the tag in one string, and opening it
 * splits the string by the same fixed sizes. Both directions get the key from the same function,
 * which makes it on first use, so data sealed earlier cannot be opened once the key file is lost.
 */
#include "platform/secrets.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>
#include <mutex>

#include <openssl/evp.h>

#include "platform/digest.hpp"
#include "platform/files.hpp"
#include "platform/folders.hpp"

namespace platform {

namespace {

constexpr std::size_t key_size = 32;
constexpr std::size_t nonce_size = 12;
// The three sizes fix the layout of sealed data, so changing one makes stored data unreadable. A
// text of 5 bytes becomes 12 + 5 + 16 = 33.
constexpr std::size_t tag_size = 16;

base::Result<std::string> read_key(const std::filesystem::path& file) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return base::fail(base::Error::io(std::strerror(errno)));
  std::string key(key_size, '\0');
  const ssize_t n = ::read(fd, key.data(), key.size());
  ::close(fd);
  if (n != static_cast<ssize_t>(key_size)) return base::fail(base::Error::io("secrets key is damaged"));
  return key;
}

// The key is made once per user; O_EXCL lets two processes race to create it and agree on one.
base::Result<std::string> user_key() {
  // For the threads of this process: the temporary file's name differs only by process id, so two
  // threads would write to the same one.
  static std::mutex lock;
  std::lock_guard guard(lock);
  const auto state = state_folder();
  if (!state) return base::fail(base::Error::io("no state folder for the secrets key"));
  const auto folder = *state / "pellisar";
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  ::chmod(folder.c_str(), 0700);
  const auto file = folder / "secrets.key";
  // The usual way out, once a key exists; what follows runs when none could be read.
  if (auto key = read_key(file)) return key;
  const std::string key = random_bytes(key_size);
  const auto part = folder / ("secrets.key." + std::to_string(process_id()));
  const int fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return base::fail(base::Error::io(std::strerror(errno)));
  // The key must be complete and flushed before it gets its final name, or another process could
  // read half of it.
  const bool written = ::write(fd, key.data(), key.size()) == static_cast<ssize_t>(key.size()) && ::fsync(fd) == 0;
  ::close(fd);
  // link() does not replace an existing key, so the first process to finish wins and everyone reads it.
  if (written) (void)::link(part.c_str(), file.c_str());
  ::unlink(part.c_str());
  // Read back instead of returning our own bytes: when another process linked its key first, data
  // sealed with ours could not be opened later.
  return read_key(file);
}

// Frees the context on every way out of the function that holds it. It must not be copied, as both
// copies would free the same context.
struct CipherContext {
  EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
  ~CipherContext() { EVP_CIPHER_CTX_free(context); }
};

}  // namespace

base::Result<std::string> protect(std::string_view plain) {
  const std::string key = TRY(user_key());
  // New for each call, since GCM no longer protects the data when a nonce repeats under one key.
  // Sealing the same text twice therefore gives different results.
  const std::string nonce = random_bytes(nonce_size);
  CipherContext cipher;
  std::string sealed = nonce + std::string(plain.size(), '\0') + std::string(tag_size, '\0');
  auto* out = reinterpret_cast<unsigned char*>(sealed.data() + nonce_size);
  int length = 0;
  // The order matters: the tag exists only after the final step. GCM adds no padding, so the
  // ciphertext is as long as the text and the tag goes right behind it.
  const bool ok =
      EVP_EncryptInit_ex(cipher.context, EVP_aes_256_gcm(), nullptr, reinterpret_cast<const unsigned char*>(key.data()),
                         reinterpret_cast<const unsigned char*>(nonce.data())) == 1 &&
      EVP_EncryptUpdate(cipher.context, out, &length, reinterpret_cast<const unsigned char*>(plain.data()),
                        static_cast<int>(plain.size())) == 1 &&
      EVP_EncryptFinal_ex(cipher.context, out + length, &length) == 1 &&
      EVP_CIPHER_CTX_ctrl(cipher.context, EVP_CTRL_GCM_GET_TAG, tag_size, out + plain.size()) == 1;
  if (!ok) return base::fail(base::Error::io("encryption failed"));
  return sealed;
}

base::Result<std::string> unprotect(std::string_view sealed) {
  // Keeps the subtraction below from wrapping round. The shortest valid input is 28 bytes, an
  // empty text; 33 bytes hold a text of 5.
  if (sealed.size() < nonce_size + tag_size) return base::fail(base::Error::io("protected data is too short"));
  const std::string key = TRY(user_key());
  const std::size_t size = sealed.size() - nonce_size - tag_size;
  const auto* bytes = reinterpret_cast<const unsigned char*>(sealed.data());
  std::string plain(size, '\0');
  auto* out = reinterpret_cast<unsigned char*>(plain.data());
  CipherContext cipher;
  int length = 0;
  std::string tag(sealed.substr(nonce_size + size));
  // The tag has to be set before the final step, which compares it. Until that succeeds the
  // decrypted bytes are unverified, so they are not returned on failure.
  const bool ok = EVP_DecryptInit_ex(cipher.context, EVP_aes_256_gcm(), nullptr,
                                     reinterpret_cast<const unsigned char*>(key.data()), bytes) == 1 &&
                  EVP_DecryptUpdate(cipher.context, out, &length, bytes + nonce_size, static_cast<int>(size)) == 1 &&
                  EVP_CIPHER_CTX_ctrl(cipher.context, EVP_CTRL_GCM_SET_TAG, tag_size, tag.data()) == 1 &&
                  EVP_DecryptFinal_ex(cipher.context, out + length, &length) == 1;
  if (!ok) return base::fail(base::Error::io("protected data belongs to another user or is damaged"));
  return plain;
}

}  // namespace platform
