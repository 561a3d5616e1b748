#include "config/secrets.hpp"

#include <optional>

#include "base/text.hpp"
#include "platform/secrets.hpp"

namespace config {

namespace {
constexpr std::string_view mark = "protected:v1:";
}

bool is_protected_secret(std::string_view stored) { return stored.starts_with(mark); }

base::Result<std::string> protect_secret(std::string_view plain) {
  if (plain.empty()) return std::string();
  auto sealed = platform::protect(plain);
  if (!sealed) return base::fail(base::Error::custom("Не удалось защитить секрет: " + sealed.error().display()));
  return std::string(mark) + base::base64_encode(*sealed);
}

std::optional<std::string> readable_secret(std::string_view stored) {
  if (!is_protected_secret(stored)) return std::string(stored);
  const auto sealed = base::base64_decode(stored.substr(mark.size()));
  if (!sealed) return std::nullopt;
  auto plain = platform::unprotect(*sealed);
  if (!plain) return std::nullopt;
  return std::move(*plain);
}

std::string unprotect_secret(std::string_view stored) { return readable_secret(stored).value_or(std::string()); }

base::Result<std::string> protect_secret_over(std::string_view plain, std::string_view stored, EmptySecret empty) {
  if (!plain.empty() || stored.empty() || empty == EmptySecret::clears_stored) return protect_secret(plain);
  // What the key store sealed stays as it was, readable or not; one written in the clear by an
  // earlier version is sealed now.
  if (is_protected_secret(stored)) return std::string(stored);
  return protect_secret(stored);
}

}  // namespace config
