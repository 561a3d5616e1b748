#pragma once
// Answers of outside services end up in error texts, which the pages show and the diagnostics print.
// Whatever looks like a credential is replaced before an answer is quoted.

#include <string>
#include <string_view>

#include "base/json.hpp"

namespace core::auth {

inline constexpr std::string_view redacted = "***";

// The value with every secret member and every token-shaped string replaced.
base::Json without_secrets(base::Json value);
// The same for text that may be a cut or damaged JSON document, or a form body.
std::string without_secrets_text(std::string_view text);

// A short detail of a service's JSON answer: its message member, else its compact JSON cut to 240 bytes.
std::string api_error_text(const base::Json& answer);

// The longest beginning of at most `bytes` bytes that ends on a character boundary, with "…" when cut.
std::string excerpt(std::string_view text, std::size_t bytes);

}  // namespace core::auth
