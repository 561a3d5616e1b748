#include "core/servers/nbt.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "base/text.hpp"

namespace core::nbt {

namespace {

base::Error malformed(std::string_view what) { return base::Error::custom(fmt::format("NBT: {}", what)); }

// Java writes text as "modified UTF-8": NUL as two bytes, and characters beyond the first plane as
// two three-byte surrogates. Surrogate pairs are joined; anything else invalid becomes U+FFFD.
std::string from_modified_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::u32string units;
  for (std::size_t offset = 0; offset < bytes.size();) {
    const auto lead = static_cast<unsigned char>(bytes[offset]);
    const auto continuation = [&](std::size_t i) {
      return offset + i < bytes.size() && (static_cast<unsigned char>(bytes[offset + i]) & 0xC0) == 0x80;
    };
    const auto low_bits = [&](std::size_t i) { return static_cast<char32_t>(bytes[offset + i] & 0x3F); };
    if (lead < 0x80) {
      units.push_back(lead);
      offset += 1;
    } else if ((lead & 0xE0) == 0xC0 && continuation(1)) {
      units.push_back((static_cast<char32_t>(lead & 0x1F) << 6) | low_bits(1));
      offset += 2;
    } else if ((lead & 0xF0) == 0xE0 && continuation(1) && continuation(2)) {
      units.push_back((static_cast<char32_t>(lead & 0x0F) << 12) | (low_bits(1) << 6) | low_bits(2));
      offset += 3;
    } else {
      units.push_back(0xFFFD);
      offset += 1;
    }
  }
  for (std::size_t i = 0; i < units.size(); ++i) {
    char32_t unit = units[i];
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
      unit = 0x10000 + ((unit - 0xD800) << 10) + (units[i + 1] - 0xDC00);
      ++i;
    } else if (unit >= 0xD800 && unit <= 0xDFFF) {
      unit = 0xFFFD;
    }
    base::append_utf8(out, unit);
  }
  return out;
}

// The fewest bytes one payload of a type can take, so that a list's claimed count can be checked
// against what is left before a single element is read.
std::size_t smallest_payload(TagType type) {
  switch (type) {
    case TagType::end:
      return 0;
    case TagType::byte:
    case TagType::compound:
      return 1;
    case TagType::short_integer:
    case TagType::string:
      return 2;
    case TagType::integer:
    case TagType::float_number:
    case TagType::byte_array:
    case TagType::integer_array:
    case TagType::long_array:
      return 4;
    case TagType::list:
      return 5;
    case TagType::long_integer:
    case TagType::double_number:
      return 8;
  }
  return 1;
}

class Walker {
 public:
  Walker(std::string_view bytes, const ListPick& pick, const std::function<void(Picked&)>& take)
      : bytes_(bytes), pick_(pick), take_(take), picked_(pick.fields.size()), seen_(pick.fields.size()) {}

  base::Result<void> root() {
    const auto type = TRY(tag_type());
    if (type != TagType::compound) return base::fail(malformed("the root is not a compound"));
    TRY(name());
    bool list_seen = false;
    for (;;) {
      const auto child = TRY(tag_type());
      if (child == TagType::end) break;
      const bool picked = TRY(name()) == pick_.list && !list_seen;
      list_seen = list_seen || picked;
      if (picked && child == TagType::list)
        TRY_VOID(picked_list(2));
      else
        TRY_VOID(skip(child, 1));
    }
    return {};
  }

 private:
  base::Result<void> need(std::size_t count) const {
    if (count > bytes_.size() - offset_) return base::fail(malformed("the data ends too early"));
    return {};
  }

  template <typename T>
  base::Result<T> big_endian() {
    TRY_VOID(need(sizeof(T)));
    std::make_unsigned_t<T> raw = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i)
      raw = static_cast<decltype(raw)>((raw << 8) | static_cast<unsigned char>(bytes_[offset_ + i]));
    offset_ += sizeof(T);
    return static_cast<T>(raw);
  }

  base::Result<TagType> tag_type() {
    const auto raw = TRY(big_endian<std::uint8_t>());
    if (raw > static_cast<std::uint8_t>(TagType::long_array))
      return base::fail(malformed(fmt::format("unknown tag type {}", raw)));
    return static_cast<TagType>(raw);
  }

  // A string's bytes as stored, in place.
  base::Result<std::string_view> name() {
    const auto length = TRY(big_endian<std::uint16_t>());
    TRY_VOID(need(length));
    const auto text = bytes_.substr(offset_, length);
    offset_ += length;
    return text;
  }

  base::Result<std::size_t> count() {
    const auto claimed = TRY(big_endian<std::int32_t>());
    if (claimed < 0) return base::fail(malformed("a negative length"));
    return static_cast<std::size_t>(claimed);
  }

  base::Result<void> skip_bytes(std::size_t elements, std::size_t element_size) {
    if (elements > (bytes_.size() - offset_) / element_size)
      return base::fail(malformed("an array longer than the data"));
    offset_ += elements * element_size;
    return {};
  }

  base::Result<std::size_t> list_head(TagType& type, std::size_t depth) {
    if (depth > max_depth) return base::fail(malformed("nested too deeply"));
    type = TRY(tag_type());
    const auto elements = TRY(count());
    // The game writes empty lists with the end type; a non-empty one of that type has no payloads.
    if (type == TagType::end && elements != 0) return base::fail(malformed("a list of end tags"));
    if (type != TagType::end && elements > (bytes_.size() - offset_) / smallest_payload(type))
      return base::fail(malformed("a list longer than the data"));
    return elements;
  }

  // Checks a payload and passes over it.
  base::Result<void> skip(TagType type, std::size_t depth) {
    switch (type) {
      case TagType::end:
        return base::fail(malformed("an end tag where a value belongs"));
      case TagType::byte:
      case TagType::short_integer:
      case TagType::integer:
      case TagType::long_integer:
      case TagType::float_number:
      case TagType::double_number:
        return skip_bytes(1, smallest_payload(type));
      case TagType::byte_array:
        return skip_bytes(TRY(count()), 1);
      case TagType::integer_array:
        return skip_bytes(TRY(count()), 4);
      case TagType::long_array:
        return skip_bytes(TRY(count()), 8);
      case TagType::string:
        TRY(name());
        return {};
      case TagType::list: {
        TagType element = TagType::end;
        const auto elements = TRY(list_head(element, depth + 1));
        for (std::size_t i = 0; i < elements; ++i) TRY_VOID(skip(element, depth + 1));
        return {};
      }
      case TagType::compound:
        if (depth + 1 > max_depth) return base::fail(malformed("nested too deeply"));
        for (;;) {
          const auto child = TRY(tag_type());
          if (child == TagType::end) return {};
          TRY(name());
          TRY_VOID(skip(child, depth + 1));
        }
    }
    return {};
  }

  base::Result<void> picked_list(std::size_t depth) {
    TagType element = TagType::end;
    const auto elements = TRY(list_head(element, depth));
    for (std::size_t i = 0; i < elements; ++i) {
      if (element != TagType::compound) {
        TRY_VOID(skip(element, depth));
        continue;
      }
      TRY_VOID(picked_compound(depth + 1));
      take_(picked_);
    }
    return {};
  }

  base::Result<void> picked_compound(std::size_t depth) {
    if (depth > max_depth) return base::fail(malformed("nested too deeply"));
    std::fill(seen_.begin(), seen_.end(), false);
    for (auto& value : picked_) value.reset();
    for (;;) {
      const auto child = TRY(tag_type());
      if (child == TagType::end) return {};
      const auto child_name = TRY(name());
      const auto field = std::find(pick_.fields.begin(), pick_.fields.end(), child_name);
      const auto index = static_cast<std::size_t>(field - pick_.fields.begin());
      if (field != pick_.fields.end() && !seen_[index]) {
        seen_[index] = true;
        if (child == TagType::string) {
          picked_[index] = from_modified_utf8(TRY(name()));
          continue;
        }
      }
      TRY_VOID(skip(child, depth));
    }
  }

  std::string_view bytes_;
  std::size_t offset_ = 0;
  const ListPick& pick_;
  const std::function<void(Picked&)>& take_;
  Picked picked_;
  std::vector<bool> seen_;
};

}  // namespace

base::Result<void> read_list_strings(std::string_view bytes, const ListPick& pick,
                                     const std::function<void(Picked& element)>& take) {
  return Walker(bytes, pick, take).root();
}

}  // namespace core::nbt
