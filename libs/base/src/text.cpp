/*
 * Converts, classifies and re-encodes text held as UTF-8 bytes. Decoding rests on sequence_length:
 * next_code_point turns each byte it rejects into U+FFFD and moves on, while is_valid_utf8 stops
 * at the first one. Trimming, lower-casing and the wide conversion all walk the text through
 * next_code_point, so they accept malformed input. The hex, base64 and percent functions work on
 * raw bytes and do not check that decoded output is UTF-8. Functions returning string_view give
 * views into their argument, which must outlive them.
 */
#include "base/text.hpp"

#include <algorithm>
#include <array>

namespace base {

namespace {

constexpr char32_t replacement = 0xFFFD;

struct CodePointRange {
  char32_t first;
  char32_t last;
};

struct CodePointPair {
  char32_t from;
  char32_t to;
};

#include "unicode_tables.inc"

// Binary search, so the table must be sorted and its ranges must not overlap. It finds the first
// range that ends at or after the code point, then checks that the range has begun: with ranges
// 41-5A and 61-7A, 5B finds the second and fails, as 61 lies beyond it.
template <std::size_t N>
bool in_ranges(const CodePointRange (&ranges)[N], char32_t code_point) {
  const auto* end = ranges + N;
  const auto* found =
      std::lower_bound(ranges, end, code_point, [](const CodePointRange& range, char32_t c) { return range.last < c; });
  return found != end && found->first <= code_point;
}

// Length of a well-formed sequence starting at `offset`, or 0 when the bytes there are not one.
std::size_t sequence_length(std::string_view text, std::size_t offset, char32_t& code_point) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[offset + i]); };
  const unsigned char lead = byte(0);
  std::size_t length = 0;
  char32_t value = 0;
  // The smallest value that needs this many bytes; anything lower is an overlong form.
  char32_t minimum = 0;
  if (lead < 0x80) {
    code_point = lead;
    return 1;
  } else if ((lead & 0xE0) == 0xC0) {
    length = 2, value = lead & 0x1F, minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, value = lead & 0x0F, minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, value = lead & 0x07, minimum = 0x10000;
  } else {
    return 0;
  }
  // Must precede the loop, which reads the following bytes without a bounds check of its own.
  if (offset + length > text.size()) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
    // Each continuation byte adds six bits: E2 82 AC goes from 2 to 82 to 20AC.
    value = (value << 6) | (byte(i) & 0x3F);
  }
  // Refuses overlong forms (C0 AF would be a second spelling of "/"), values past the end of
  // Unicode, and surrogates, which belong to UTF-16.
  if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
  code_point = value;
  return length;
}

}  // namespace

bool is_alphabetic(char32_t code_point) { return in_ranges(alphabetic_ranges, code_point); }
bool is_numeric(char32_t code_point) { return in_ranges(numeric_ranges, code_point); }

// Needs offset < text.size(). The offset moves on by at least one, which is what ends the callers'
// loops. A malformed sequence gives one U+FFFD per rejected byte: E2 82 41 reads as two
// replacements and then "A".
char32_t next_code_point(std::string_view text, std::size_t& offset) {
  char32_t code_point = 0;
  const std::size_t length = sequence_length(text, offset, code_point);
  if (length == 0) {
    ++offset;
    return replacement;
  }
  offset += length;
  return code_point;
}

bool is_valid_utf8(std::string_view text) {
  std::size_t offset = 0;
  char32_t code_point = 0;
  while (offset < text.size()) {
    const std::size_t length = sequence_length(text, offset, code_point);
    if (length == 0) return false;
    offset += length;
  }
  return true;
}

// Does not check its argument: a surrogate or a value above 0x10FFFF would produce malformed
// output, so callers must rule them out, as from_wide does.
void append_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::string to_valid_utf8(std::string_view bytes) {
  if (is_valid_utf8(bytes)) return std::string(bytes);
  std::string out;
  // The spare bytes are a head start, not a bound: each replaced byte grows to the three bytes of
  // U+FFFD.
  out.reserve(bytes.size() + 8);
  for (std::size_t offset = 0; offset < bytes.size();) append_utf8(out, next_code_point(bytes, offset));
  return out;
}

std::wstring to_wide(std::string_view utf8) {
  std::wstring wide;
  wide.reserve(utf8.size());
  for (std::size_t offset = 0; offset < utf8.size();) {
    const char32_t code_point = next_code_point(utf8, offset);
    // Where wchar_t has 16 bits, a code point above FFFF becomes a surrogate pair: 1F600 less
    // 10000 is F600, whose upper ten bits give D83D and lower ten DE00.
    if (sizeof(wchar_t) == 2 && code_point > 0xFFFF) {
      wide.push_back(static_cast<wchar_t>(0xD800 + ((code_point - 0x10000) >> 10)));
      wide.push_back(static_cast<wchar_t>(0xDC00 + ((code_point - 0x10000) & 0x3FF)));
    } else {
      wide.push_back(static_cast<wchar_t>(code_point));
    }
  }
  return wide;
}

std::string from_wide(std::wstring_view wide) {
  std::string out;
  out.reserve(wide.size());
  for (std::size_t i = 0; i < wide.size(); ++i) {
    char32_t unit = static_cast<char32_t>(wide[i]);
    // Pairs are joined whatever the width of wchar_t; D83D DE00 becomes 1F600 again.
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < wide.size()) {
      const auto low = static_cast<char32_t>(wide[i + 1]);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        append_utf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
        ++i;
        continue;
      }
    }
    // Reached by a surrogate without its partner. Where wchar_t is signed, a negative unit turns
    // into a huge value in the cast and is replaced as well.
    if ((unit >= 0xD800 && unit <= 0xDFFF) || unit > 0x10FFFF) unit = replacement;
    append_utf8(out, unit);
  }
  return out;
}

bool is_unicode_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

std::string_view trim(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    std::size_t next = begin;
    if (!is_unicode_space(next_code_point(text, next))) break;
    begin = next;
  }
  // Goes forward and remembers where the last non-blank ended, since UTF-8 is decoded from its
  // lead bytes: for "  a b " begin is 2 and end moves to 3, then 5. Blank text leaves end at
  // begin, which gives an empty view.
  std::size_t end = begin;
  for (std::size_t offset = begin; offset < text.size();) {
    if (!is_unicode_space(next_code_point(text, offset))) end = offset;
  }
  return text.substr(begin, end - begin);
}

// Counts code points, not bytes, so a well-formed sequence is not cut in two; a malformed byte
// counts as one.
std::string_view first_chars(std::string_view text, std::size_t count) {
  std::size_t offset = 0;
  for (std::size_t n = 0; n < count && offset < text.size(); ++n) next_code_point(text, offset);
  return text.substr(0, offset);
}

std::string_view leading_digits(std::string_view text) {
  std::size_t n = 0;
  while (n < text.size() && text[n] >= '0' && text[n] <= '9') ++n;
  return text.substr(0, n);
}

namespace {

// The pair table must be sorted by its from field; a code point without an entry comes back
// unchanged.
char32_t simple_lower(char32_t c) {
  const auto* end = std::end(lower_case_pairs);
  const auto* found = std::lower_bound(std::begin(lower_case_pairs), end, c,
                                       [](const CodePointPair& pair, char32_t wanted) { return pair.from < wanted; });
  return found != end && found->from == c ? found->to : c;
}

// A capital sigma ends a word when a cased letter comes before it and none after it, looking past
// the marks and apostrophes that case ignores.
bool ends_word(const std::u32string& text, std::size_t at) {
  const auto cased = [](char32_t c) { return in_ranges(cased_ranges, c); };
  const auto ignorable = [](char32_t c) { return in_ranges(case_ignorable_ranges, c); };
  // The sigma itself is left out of both scans: this one starts just before it, the other just
  // after.
  std::size_t before = at;
  while (before > 0 && ignorable(text[before - 1])) --before;
  if (before == 0 || !cased(text[before - 1])) return false;
  std::size_t after = at + 1;
  while (after < text.size() && ignorable(text[after])) ++after;
  return after == text.size() || !cased(text[after]);
}

}  // namespace

std::string to_lower(std::string_view text) {
  // Decoded in full first, because the form of a sigma depends on the letters on both sides of it.
  std::u32string code_points;
  for (std::size_t offset = 0; offset < text.size();) code_points.push_back(next_code_point(text, offset));
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < code_points.size(); ++i) {
    const char32_t c = code_points[i];
    if (c == 0x130) {  // İ keeps its dot as a combining mark
      append_utf8(out, U'i');
      append_utf8(out, 0x307);
    } else if (c == 0x3A3 && ends_word(code_points, i)) {
      // The final form of sigma; elsewhere in a word the capital takes its ordinary lower-case
      // mapping.
      append_utf8(out, 0x3C2);
    } else {
      append_utf8(out, simple_lower(c));
    }
  }
  return out;
}

// Bytes above 0x7F stay as they are, so multi-byte sequences survive and the length does not
// change.
std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return out;
}

// Letters beyond ASCII must match byte for byte. Comparing sizes first avoids two copies when they
// differ.
bool iequals_ascii(std::string_view a, std::string_view b) {
  return a.size() == b.size() && ascii_lower(a) == ascii_lower(b);
}

bool starts_with(std::string_view text, std::string_view prefix) { return text.starts_with(prefix); }
bool ends_with(std::string_view text, std::string_view suffix) { return text.ends_with(suffix); }

std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    // The end of the text closes the last part, so "a,,b" gives three parts, "a," ends with an
    // empty one, and empty text gives one empty part.
    if (i == text.size() || text[i] == separator) {
      parts.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  return parts;
}

std::string replace_all(std::string_view text, std::string_view from, std::string_view to) {
  std::string out;
  std::size_t start = 0;
  // An empty pattern would match everywhere without advancing, so the text is then returned
  // unchanged.
  while (!from.empty()) {
    const std::size_t found = text.find(from, start);
    if (found == std::string_view::npos) break;
    out.append(text.substr(start, found - start)).append(to);
    // The search resumes in the source after the match, so inserted text is not searched again:
    // replacing "aa" by "b" in "aaa" gives "ba".
    start = found + from.size();
  }
  out.append(text.substr(start));
  return out;
}

namespace {
int nibble(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
}  // namespace

std::string to_hex(const std::uint8_t* bytes, std::size_t size) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string out(size * 2, '0');
  for (std::size_t i = 0; i < size; ++i) {
    out[2 * i] = digits[bytes[i] >> 4];
    out[2 * i + 1] = digits[bytes[i] & 0x0F];
  }
  return out;
}

std::string to_hex(std::string_view bytes) {
  return to_hex(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

// Accepts digits of either case. Odd length or a non-digit gives nullopt, while empty input gives
// an empty string.
std::optional<std::string> from_hex(std::string_view hex) {
  if (hex.size() % 2 != 0) return std::nullopt;
  std::string out(hex.size() / 2, '\0');
  for (std::size_t i = 0; i < out.size(); ++i) {
    const int high = nibble(hex[2 * i]);
    const int low = nibble(hex[2 * i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    out[i] = static_cast<char>(high * 16 + low);
  }
  return out;
}

namespace {
constexpr std::string_view base64_alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
}

std::string base64_encode(std::string_view bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    // The casts to uint8_t come first because a signed char above 0x7F would be sign-extended and
    // spill ones over its neighbours' bits.
    const auto n = (std::uint32_t(std::uint8_t(bytes[i])) << 16) | (std::uint32_t(std::uint8_t(bytes[i + 1])) << 8) |
                   std::uint8_t(bytes[i + 2]);
    out += base64_alphabet[(n >> 18) & 63];
    out += base64_alphabet[(n >> 12) & 63];
    out += base64_alphabet[(n >> 6) & 63];
    out += base64_alphabet[n & 63];
  }
  // One or two bytes are left over; the missing ones count as zero and "=" fills the group. "Ma"
  // (4D 61) makes n 4D6100 and gives "TWE=".
  if (i < bytes.size()) {
    std::uint32_t n = std::uint32_t(std::uint8_t(bytes[i])) << 16;
    if (i + 1 < bytes.size()) n |= std::uint32_t(std::uint8_t(bytes[i + 1])) << 8;
    out += base64_alphabet[(n >> 18) & 63];
    out += base64_alphabet[(n >> 12) & 63];
    out += i + 1 < bytes.size() ? base64_alphabet[(n >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

// Takes text with or without its padding and refuses characters outside the alphabet, blanks and
// line breaks included.
std::optional<std::string> base64_decode(std::string_view text) {
  std::array<int, 256> values{};
  values.fill(-1);
  for (std::size_t i = 0; i < base64_alphabet.size(); ++i) values[std::uint8_t(base64_alphabet[i])] = int(i);
  std::string out;
  std::uint32_t buffer = 0;
  int bits = 0;
  std::size_t padding = 0;
  for (const char c : text) {
    if (c == '=') {
      ++padding;
      continue;
    }
    // Padding may only stand at the end; data after it fails the whole text.
    if (padding > 0) return std::nullopt;
    const int value = values[std::uint8_t(c)];
    if (value < 0) return std::nullopt;
    buffer = (buffer << 6) | std::uint32_t(value);
    bits += 6;
    // At most one byte is ready per character. Bits already written stay in the buffer and drop
    // off its top, and the mask hides them meanwhile. In "TWE=" the W completes 4D with 4 bits
    // left, the E completes 61 with 2 left, and those are dropped.
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>((buffer >> bits) & 0xFF);
    }
  }
  if (padding > 2) return std::nullopt;
  return out;
}

// Works byte by byte, so a letter of two UTF-8 bytes becomes two escapes: C3 A9 gives "%C3%A9".
// Characters in keep pass through, for instance "/" when a whole path is encoded.
std::string percent_encode(std::string_view text, std::string_view keep) {
  static constexpr char digits[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                            c == '_' || c == '.' || c == '~';
    if (unreserved || keep.find(c) != std::string_view::npos) {
      out += c;
    } else {
      out += '%';
      out += digits[byte >> 4];
      out += digits[byte & 0x0F];
    }
  }
  return out;
}

std::string percent_decode(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // An incomplete or non-hex escape is copied literally, so "100%" stays as it is. Decoding
    // happens once: "%2541" gives "%41", not "A".
    if (text[i] == '%' && i + 2 < text.size()) {
      const int high = nibble(text[i + 1]);
      const int low = nibble(text[i + 2]);
      if (high >= 0 && low >= 0) {
        out += static_cast<char>(high * 16 + low);
        i += 2;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

}  // namespace base
