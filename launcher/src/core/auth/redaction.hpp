#pragma once
// Answers of outside services end up in error texts, which the pages show and the diagnostics print.
// Whatever looks like a credential is replaced before an answer is quoted.

#include <initializer_list>
#include <string>
#include <string_view>

#include "base/json.hpp"

namespace core::auth {

inline constexpr std::string_view redacted = "***";

// The value with every secret member and every token-shaped string replaced.
base::Json without_secrets(base::Json value);
// The same for text that may be a cut or damaged JSON document, or a form body.
std::string without_secrets_text(std::string_view text);

// The secrets a request carried, which a refusal may quote back in any of its words.
using SentSecrets = std::initializer_list<std::string_view>;

// A service's own words made fit for a page and a diagnostic line: every secret the request sent, as
// sent or percent-encoded, and whatever looks like a credential, replaced. Every text that quotes a
// service passes through here.
std::string service_words(std::string_view text, SentSecrets sent = {});

// A short detail of a service's JSON answer: its message member, else its compact JSON cut to 240 bytes,
// as service words.
std::string api_error_text(const base::Json& answer, SentSecrets sent = {});

// The longest beginning of at most `bytes` bytes that ends on a character boundary, with "…" when cut.
std::string excerpt(std::string_view text, std::size_t bytes);

// The beginning of a service's answer, at most `bytes` bytes, as service words. Only a bounded
// beginning, far longer than what is shown, is read, so that a huge answer costs no copy of itself.
std::string quoted_excerpt(std::string_view text, std::size_t bytes, SentSecrets sent = {});

}  // namespace core::auth
