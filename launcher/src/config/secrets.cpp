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

namespace {

std::optional<std::string> turned_back(std::string_view stored) {
  if (!is_protected_secret(stored)) return std::string(stored);
  const auto sealed = base::base64_decode(stored.substr(mark.size()));
  if (!sealed) return std::nullopt;
  auto plain = platform::unprotect(*sealed);
  if (!plain) return std::nullopt;
  return std::move(*plain);
}

}  // namespace

std::string unprotect_secret(std::string_view stored) { return turned_back(stored).value_or(std::string()); }

base::Result<std::string> protect_secret_over(std::string_view plain, std::string_view stored) {
  // The key store may be away for a while (a state folder not yet mounted): the value it sealed is
  // still good once it is back, so it stays unless another was given.
  if (plain.empty() && !stored.empty() && !turned_back(stored)) return std::string(stored);
  return protect_secret(plain);
}

}  // namespace config
