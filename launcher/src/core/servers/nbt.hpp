#pragma once
// The game's binary tag format: big-endian, a named root compound. The reader trusts no length in
// the file: every length is checked against the bytes that are actually left, and nesting stops where
// the game's own reader stops. It builds no tree: the whole document is checked as it is walked, and
// only the strings a caller picks are kept, so memory goes to what is kept and nothing else.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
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

// As deep as the game writes and reads; the walk's recursion stays small at this depth.
constexpr std::size_t max_depth = 512;

// Of the first tag named `list` in the root, when it is a list, each element that is a compound: for
// each name in `fields`, the first child of that name when it is a string, else none.
struct ListPick {
  std::string_view list;
  std::vector<std::string_view> fields;
};
using Picked = std::vector<std::optional<std::string>>;

// Walks the document at the start of `bytes` (the root's name is dropped) and hands `take` the picks of
// each element in list order. Truncated input, a length beyond the bytes left, an unknown tag type, a
// root that is no compound or nesting beyond max_depth fail, and then what was taken is to be dropped.
base::Result<void> read_list_strings(std::string_view bytes, const ListPick& pick,
                                     const std::function<void(Picked& element)>& take);

}  // namespace core::nbt
