#include "config/secrets.hpp"

#include <cstdio>

#include "base/text.hpp"
#include "platform/secrets.hpp"

namespace config {

namespace {
constexpr std::string_view mark = "protected:v1:";
}

bool is_protected_secret(std::string_view stored) { return stored.starts_with(mark); }

std::string protect_secret(std::string_view plain) {
  if (plain.empty()) return {};
  auto sealed = platform::protect(plain);
  if (!sealed) {
    // Writing the secret in the clear instead would defeat the point; an empty value makes the
    // user sign in or enter the key again.
    std::fprintf(stderr, "[secrets] %s\n", sealed.error().display().c_str());
    return {};
  }
  return std::string(mark) + base::base64_encode(*sealed);
}

std::string unprotect_secret(std::string_view stored) {
  if (!is_protected_secret(stored)) return std::string(stored);
  const auto sealed = base::base64_decode(stored.substr(mark.size()));
  if (!sealed) return {};
  auto plain = platform::unprotect(*sealed);
  return plain ? *plain : std::string();
}

}  // namespace config
