#include "core/auth/redaction.hpp"

#include <regex>

#include "base/text.hpp"

namespace core::auth {

namespace {

bool is_secret_key(std::string_view key) {
  const std::string lower = base::ascii_lower(key);
  for (const std::string_view word : {"token", "ticket", "secret", "password", "verifier"})
    if (lower.find(word) != std::string::npos) return true;
  return lower == "code" || lower == "device_code";
}

// A JSON Web Token, or a value issued in its form, is a credential wherever it stands.
const std::regex& token_shape() {
  static const std::regex pattern(R"(eyJ[A-Za-z0-9_-]{4,}\.[A-Za-z0-9_-]{4,}(\.[A-Za-z0-9_-]*)?)");
  return pattern;
}

const std::regex& secret_member() {
  static const std::regex pattern(
      R"re(("[^"\\]*(?:[Tt][Oo][Kk][Ee][Nn]|[Tt][Ii][Cc][Kk][Ee][Tt]|[Ss][Ee][Cc][Rr][Ee][Tt]|[Pp][Aa][Ss][Ss][Ww][Oo][Rr][Dd]|[Vv][Ee][Rr][Ii][Ff][Ii][Ee][Rr])[^"\\]*"\s*:\s*"|"(?:device_)?code"\s*:\s*")(?:[^"\\]|\\.)*)re");
  return pattern;
}

const std::regex& secret_field() {
  static const std::regex pattern(R"(((?:^|[?&\s])[A-Za-z_]*(?:token|ticket|secret|password|verifier|code)=)[^&\s"]*)",
                                  std::regex::icase);
  return pattern;
}

std::string without_token_shapes(std::string_view text) {
  return std::regex_replace(std::string(text), token_shape(), std::string(redacted));
}

}  // namespace

base::Json without_secrets(base::Json value) {
  if (value.is_object()) {
    for (auto& [key, member] : value.items()) {
      if (is_secret_key(key) && member.is_string())
        member = std::string(redacted);
      else
        member = without_secrets(std::move(member));
    }
  } else if (value.is_array()) {
    for (auto& element : value) element = without_secrets(std::move(element));
  } else if (value.is_string()) {
    value = without_token_shapes(value.get<std::string>());
  }
  return value;
}

std::string without_secrets_text(std::string_view text) {
  std::string out = std::regex_replace(std::string(text), secret_member(), "$1" + std::string(redacted));
  out = std::regex_replace(out, secret_field(), "$1" + std::string(redacted));
  return without_token_shapes(out);
}

std::string excerpt(std::string_view text, std::size_t bytes) {
  if (text.size() <= bytes) return std::string(text);
  std::size_t cut = bytes;
  // Step back over continuation bytes so that no character is cut in two.
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return std::string(text.substr(0, cut)) + "…";
}

std::string api_error_text(const base::Json& answer) {
  if (answer.is_object()) {
    for (const char* key : {"errorMessage", "developerMessage", "error", "title"}) {
      const auto found = answer.find(key);
      if (found != answer.end() && found->is_string()) return without_token_shapes(found->get<std::string>());
    }
  }
  return excerpt(base::to_compact(without_secrets(answer)), 240);
}

}  // namespace core::auth
