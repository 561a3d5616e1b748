#include "core/auth/redaction.hpp"

#include <algorithm>
#include <array>
#include <optional>

#include "base/text.hpp"

namespace core::auth {

namespace {

constexpr std::array<std::string_view, 5> secret_words = {"token", "ticket", "secret", "password", "verifier"};

bool is_secret_key(std::string_view key) {
  const std::string lower = base::ascii_lower(key);
  for (const auto word : secret_words)
    if (lower.find(word) != std::string::npos) return true;
  return lower == "code" || lower == "device_code";
}

// Outside text may be a whole gateway page: each rule below walks it once, left to right, never
// stepping back over more than the run it is looking at.

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool is_token_character(char c) { return is_ascii_letter(c) || (c >= '0' && c <= '9') || c == '_' || c == '-'; }

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

std::size_t token_run_end(std::string_view text, std::size_t from) {
  while (from < text.size() && is_token_character(text[from])) ++from;
  return from;
}

// A JSON Web Token, or a value issued in its form, is a credential wherever it stands: "eyJ", two runs
// of at least four token characters joined by a dot, and perhaps a third run after another dot.
std::string without_token_shapes(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    if (!text.substr(i).starts_with("eyJ")) {
      out += text[i++];
      continue;
    }
    const std::size_t first = token_run_end(text, i + 3);
    const std::size_t second = first < text.size() && text[first] == '.' ? token_run_end(text, first + 1) : first;
    if (first - (i + 3) < 4 || second - (first + 1) < 4 || second == first) {
      // Any later "eyJ" in this run ends where this one does, and fails alike.
      out.append(text.substr(i, first - i));
      i = first;
      continue;
    }
    std::size_t end = second;
    if (end < text.size() && text[end] == '.') end = token_run_end(text, end + 1);
    out += redacted;
    i = end;
  }
  return out;
}

// A member `"<key>": "<value>` whose key names a secret: the value, up to its closing quote or the
// end of a cut document, gives way. Answers where the start of the value is at `from`, if it is one.
std::optional<std::size_t> secret_member_value(std::string_view text, std::size_t from) {
  const std::size_t key_end = text.find_first_of("\"\\", from + 1);
  if (key_end == std::string_view::npos || text[key_end] != '"') return std::nullopt;
  const auto key = text.substr(from + 1, key_end - from - 1);
  if (!is_secret_key(key)) return std::nullopt;
  std::size_t at = key_end + 1;
  while (at < text.size() && is_blank(text[at])) ++at;
  if (at == text.size() || text[at] != ':') return std::nullopt;
  ++at;
  while (at < text.size() && is_blank(text[at])) ++at;
  if (at == text.size() || text[at] != '"') return std::nullopt;
  return at + 1;
}

std::size_t json_string_end(std::string_view text, std::size_t from) {
  while (from < text.size() && text[from] != '"') {
    if (text[from] != '\\') {
      ++from;
    } else if (from + 1 < text.size() && text[from + 1] != '\n' && text[from + 1] != '\r') {
      from += 2;
    } else {
      break;
    }
  }
  return from;
}

std::string without_secret_members(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const auto value = text[i] == '"' ? secret_member_value(text, i) : std::nullopt;
    if (!value) {
      out += text[i++];
      continue;
    }
    out.append(text.substr(i, *value - i));
    out += redacted;
    i = json_string_end(text, *value);
  }
  return out;
}

// A form or query field `name=value` whose name ends in a secret's word, at the start of the text or
// after "?", "&" or a blank: the value, up to the next "&", blank or quote, gives way.
std::optional<std::size_t> secret_field_value(std::string_view text, std::size_t name_start) {
  std::size_t name_end = name_start;
  while (name_end < text.size() && (is_ascii_letter(text[name_end]) || text[name_end] == '_')) ++name_end;
  if (name_end == text.size() || text[name_end] != '=') return std::nullopt;
  const std::string name = base::ascii_lower(text.substr(name_start, name_end - name_start));
  const bool secret = std::any_of(secret_words.begin(), secret_words.end(),
                                  [&](std::string_view word) { return name.ends_with(word); }) ||
                      name.ends_with("code");
  if (!secret) return std::nullopt;
  return name_end + 1;
}

std::string without_secret_fields(std::string_view text) {
  const auto is_field_start = [](char c) { return c == '?' || c == '&' || is_blank(c); };
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    std::optional<std::size_t> value;
    if (i == 0) value = secret_field_value(text, 0);
    if (!value && is_field_start(text[i])) value = secret_field_value(text, i + 1);
    if (!value) {
      out += text[i++];
      continue;
    }
    out.append(text.substr(i, *value - i));
    out += redacted;
    i = *value;
    while (i < text.size() && text[i] != '&' && text[i] != '"' && !is_blank(text[i])) ++i;
  }
  return out;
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
  return without_token_shapes(without_secret_fields(without_secret_members(text)));
}

namespace {

void replace_every(std::string& text, std::string_view secret) {
  if (secret.empty()) return;
  for (auto found = text.find(secret); found != std::string::npos; found = text.find(secret, found + redacted.size()))
    text.replace(found, secret.size(), redacted);
}

}  // namespace

std::string service_words(std::string_view text, SentSecrets sent) {
  std::string out(text);
  // A secret, however short, is hidden even where that hides an ordinary word with it.
  for (const auto secret : sent) {
    replace_every(out, secret);
    replace_every(out, base::percent_encode(secret));
  }
  return without_secrets_text(out);
}

std::string excerpt(std::string_view text, std::size_t bytes) {
  if (text.size() <= bytes) return std::string(text);
  std::size_t cut = bytes;
  // Step back over continuation bytes so that no character is cut in two.
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return std::string(text.substr(0, cut)) + "…";
}

std::string quoted_excerpt(std::string_view text, std::size_t bytes, SentSecrets sent) {
  constexpr std::size_t redacted_bytes = 64 * 1024;
  return excerpt(service_words(excerpt(text, std::max(bytes, redacted_bytes)), sent), bytes);
}

std::string api_error_text(const base::Json& answer, SentSecrets sent) {
  if (answer.is_object()) {
    for (const char* key : {"errorMessage", "developerMessage", "error", "title"}) {
      const auto found = answer.find(key);
      if (found != answer.end() && found->is_string()) return service_words(found->get<std::string>(), sent);
    }
  }
  return excerpt(service_words(base::to_compact(without_secrets(answer)), sent), 240);
}

}  // namespace core::auth
