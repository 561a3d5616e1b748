#include "config/secrets.hpp"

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

std::string unprotect_secret(std::string_view stored) {
  if (!is_protected_secret(stored)) return std::string(stored);
  const auto sealed = base::base64_decode(stored.substr(mark.size()));
  if (!sealed) return {};
  auto plain = platform::unprotect(*sealed);
  return plain ? *plain : std::string();
}

}  // namespace config
