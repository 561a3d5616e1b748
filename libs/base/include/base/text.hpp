#pragma once
// UTF-8 text helpers. Every text in the back end is UTF-8; these work on code points, never bytes.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace base {

bool is_valid_utf8(std::string_view text);

// Invalid sequences become U+FFFD, as the pages must always receive valid text.
std::string to_valid_utf8(std::string_view bytes);

// Decodes one code point at `offset` and advances it; invalid bytes give U+FFFD and advance by one.
char32_t next_code_point(std::string_view text, std::size_t& offset);
void append_utf8(std::string& out, char32_t code_point);

// Text in wchar_t as the system has it: UTF-16 where wchar_t has 16 bits (Windows), else UTF-32.
// Invalid UTF-8 and unpaired surrogates become U+FFFD.
std::wstring to_wide(std::string_view utf8);
std::string from_wide(std::wstring_view wide);

// White space in the Unicode sense (the White_Space property), not only ASCII.
bool is_unicode_space(char32_t code_point);
// The Unicode Alphabetic property (letters of every script, and the marks that act as letters).
bool is_alphabetic(char32_t code_point);
// Unicode general categories Nd, Nl and No: digits, letter-like numerals and other numbers.
bool is_numeric(char32_t code_point);
std::string_view trim(std::string_view text);

// The first `count` code points, never cutting a character in two.
std::string_view first_chars(std::string_view text, std::size_t count);

// The longest beginning made only of the ASCII digits 0 to 9.
std::string_view leading_digits(std::string_view text);

// The full Unicode default lower case, whatever the user's locale: İ becomes i and a combining dot,
// and a capital sigma at the end of a word becomes ς.
std::string to_lower(std::string_view text);
std::string ascii_lower(std::string_view text);
bool iequals_ascii(std::string_view a, std::string_view b);

bool starts_with(std::string_view text, std::string_view prefix);
bool ends_with(std::string_view text, std::string_view suffix);
std::vector<std::string_view> split(std::string_view text, char separator);
std::string replace_all(std::string_view text, std::string_view from, std::string_view to);

std::string to_hex(const std::uint8_t* bytes, std::size_t size);
std::string to_hex(std::string_view bytes);
std::optional<std::string> from_hex(std::string_view hex);

std::string base64_encode(std::string_view bytes);
std::optional<std::string> base64_decode(std::string_view text);

// Percent-encodes everything but unreserved characters and the bytes listed in `keep`.
std::string percent_encode(std::string_view text, std::string_view keep = "");

// "%" and two hexadecimal digits become their byte; everything else, "+" included, stays.
std::string percent_decode(std::string_view text);

}  // namespace base
