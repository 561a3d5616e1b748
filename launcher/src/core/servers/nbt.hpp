#pragma once
// The game's binary tag format: big-endian, a named root compound. The reader trusts no length in
// the file: every length is checked against the bytes that are actually left before anything is
// allocated for it, nesting stops at a fixed depth, and what it builds stays within a small multiple of
// the bytes it reads.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "base/result.hpp"

namespace core::nbt {

enum class TagType : std::uint8_t {
  end = 0,
  byte = 1,
  short_integer = 2,
  integer = 3,
  long_integer = 4,
  float_number = 5,
  double_number = 6,
  byte_array = 7,
  string = 8,
  list = 9,
  compound = 10,
  integer_array = 11,
  long_array = 12,
};

struct Tag;
struct NamedTag;
using List = std::vector<Tag>;
using Compound = std::vector<NamedTag>;  // in file order

// Numbers keep their value and arrays only their length: nothing here needs more of them.
struct Tag {
  TagType type = TagType::end;
  std::variant<std::monostate, std::int64_t, double, std::string, List, Compound> value;

  const std::string* as_string() const;
  const List* as_list() const;
  const Compound* as_compound() const;
  // The first child of that name in a compound; null for a missing child or another type.
  const Tag* find(std::string_view name) const;
};

struct NamedTag {
  std::string name;
  Tag tag;
};

// Deeper than any file the game writes, shallow enough that the reader's recursion stays small.
constexpr std::size_t max_depth = 256;

// Reads the root compound at the start of `bytes` (its name is dropped). Truncated input, a length
// beyond the bytes left, an unknown tag type, nesting beyond max_depth or more values than the
// memory budget of the input fail.
base::Result<Tag> read_root(std::string_view bytes);

}  // namespace core::nbt
