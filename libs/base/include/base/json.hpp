#pragma once
// JSON values and strict reading. `Json` keeps object keys in ascending byte order, the form every
// assembled answer and document has; `OrderedJson` keeps insertion order, the form records are written in.

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include <nlohmann/json.hpp>

#include "base/result.hpp"

namespace base {

using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;

// What a key given twice in one object held first, and where that value ended in the text (when the
// positions are kept).
struct FirstValue {
  Json value;
  std::optional<std::size_t> end;
};

// Keys that occurred more than once, by (JSON pointer of their object, key), with their first value. The
// value kept in the object is the later one; record readers refuse a duplicated member once its first
// value has been read as a reader of the text would, and free maps keep the later value.
using DuplicateKeys = std::map<std::pair<std::string, std::string>, FirstValue>;

// Where each value of a text ends, by JSON pointer: the offset just past its last character.
using ValueEnds = std::unordered_map<std::string, std::size_t>;

enum class Positions { dropped, kept };

struct ParsedJson {
  Json value;
  DuplicateKeys duplicates;
  ValueEnds ends;  // filled only when the positions are kept
};

// One JSON value with nothing but JSON white space around it. A byte-order mark is refused, unlike
// the permissive readers of other programs, because a record written by us never has one. Every
// document from outside is read here: one whose values would cost more memory than a small multiple
// of its size fails with "too many values for a document of N bytes", before it costs that much.
Result<ParsedJson> parse_json(std::string_view text, Positions positions = Positions::dropped);

// "line 2 column 5": where the character before `end` stands in `text`, both counted from 1.
std::string text_position(std::string_view text, std::size_t end);

// Two-space pretty text with no line break at the end; only quotes, backslashes and control
// characters are escaped. Invalid UTF-8 in a string becomes U+FFFD.
std::string to_pretty(const Json& value);
std::string to_pretty(const OrderedJson& value);
std::string to_compact(const Json& value);
std::string to_compact(const OrderedJson& value);
// Appends the JSON string of `text`, which must be valid UTF-8, escaped as to_compact escapes it:
// for many texts in a row, without a Json value for each.
void append_json_string(std::string& out, std::string_view text);

// How a reader describes a value it did not expect: "integer `5`", "string \"a\"", "map", …
std::string describe_json_value(const Json& value);

// The text under `key` of an object, as the services' answers are read: nullopt when `value` is no
// object or the member is missing or not a text; `text_at` gives an empty text then.
std::optional<std::string> find_text(const Json& value, std::string_view key);
std::string text_at(const Json& value, std::string_view key);

// The same for a true/false member and a whole number: `fallback` for anything else.
bool flag_at(const Json& value, std::string_view key, bool fallback);
std::int64_t integer_at(const Json& value, std::string_view key, std::int64_t fallback);

// An id as services send it, a number or a text, written as text; empty for anything else.
std::string id_text(const Json& value);

// JSON pointer escaping of one reference token.
std::string pointer_token(std::string_view key);

}  // namespace base
