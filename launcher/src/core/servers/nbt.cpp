#include "core/servers/nbt.hpp"

#include <bit>
#include <cstring>

#include <fmt/format.h>

#include "base/text.hpp"

namespace core::nbt {

const std::string* Tag::as_string() const { return std::get_if<std::string>(&value); }
const List* Tag::as_list() const { return std::get_if<List>(&value); }
const Compound* Tag::as_compound() const { return std::get_if<Compound>(&value); }

const Tag* Tag::find(std::string_view name) const {
  const auto* children = as_compound();
  if (!children) return nullptr;
  for (const auto& child : *children)
    if (child.name == name) return &child.tag;
  return nullptr;
}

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

// What the reader may build, against the bytes it reads: an empty compound takes one byte of input yet a whole
// tag in memory, so lengths alone let a small file claim gigabytes. The allowance keeps small files of
// many tiny values readable; beyond it memory grows with the input, never faster than this multiple.
constexpr std::size_t memory_per_input_byte = 4;
constexpr std::size_t memory_allowance = 1024 * 1024;

class Reader {
 public:
  explicit Reader(std::string_view bytes)
      : bytes_(bytes), budget_(memory_allowance + memory_per_input_byte * bytes.size()) {}

  base::Result<Tag> root() {
    const auto type = TRY(tag_type());
    if (type != TagType::compound) return base::fail(malformed("the root is not a compound"));
    TRY(string());
    return payload(type, 0);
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

  // Counts what is about to be built; a document that would outgrow its budget fails instead.
  base::Result<void> spend(std::size_t bytes) {
    if (bytes > budget_) return base::fail(malformed("more values than the data can hold"));
    budget_ -= bytes;
    return {};
  }

  base::Result<std::string> string() {
    const auto length = TRY(big_endian<std::uint16_t>());
    TRY_VOID(need(length));
    TRY_VOID(spend(length));
    const auto text = bytes_.substr(offset_, length);
    offset_ += length;
    return from_modified_utf8(text);
  }

  base::Result<std::size_t> count() {
    const auto claimed = TRY(big_endian<std::int32_t>());
    if (claimed < 0) return base::fail(malformed("a negative length"));
    return static_cast<std::size_t>(claimed);
  }

  base::Result<void> skip_array(std::size_t element_size) {
    const auto elements = TRY(count());
    if (elements > (bytes_.size() - offset_) / element_size)
      return base::fail(malformed("an array longer than the data"));
    offset_ += elements * element_size;
    return {};
  }

  base::Result<Tag> payload(TagType type, std::size_t depth) {
    Tag tag{type, std::monostate{}};
    switch (type) {
      case TagType::end:
        return base::fail(malformed("an end tag where a value belongs"));
      case TagType::byte:
        tag.value = std::int64_t{TRY(big_endian<std::int8_t>())};
        break;
      case TagType::short_integer:
        tag.value = std::int64_t{TRY(big_endian<std::int16_t>())};
        break;
      case TagType::integer:
        tag.value = std::int64_t{TRY(big_endian<std::int32_t>())};
        break;
      case TagType::long_integer:
        tag.value = TRY(big_endian<std::int64_t>());
        break;
      case TagType::float_number:
        tag.value = double{std::bit_cast<float>(TRY(big_endian<std::uint32_t>()))};
        break;
      case TagType::double_number:
        tag.value = std::bit_cast<double>(TRY(big_endian<std::uint64_t>()));
        break;
      case TagType::byte_array:
        TRY_VOID(skip_array(1));
        break;
      case TagType::integer_array:
        TRY_VOID(skip_array(4));
        break;
      case TagType::long_array:
        TRY_VOID(skip_array(8));
        break;
      case TagType::string:
        tag.value = TRY(string());
        break;
      case TagType::list:
        tag.value = TRY(list(depth + 1));
        break;
      case TagType::compound:
        tag.value = TRY(compound(depth + 1));
        break;
    }
    return tag;
  }

  base::Result<List> list(std::size_t depth) {
    if (depth > max_depth) return base::fail(malformed("nested too deeply"));
    const auto type = TRY(tag_type());
    const auto elements = TRY(count());
    // The game writes empty lists with the end type; a non-empty one of that type has no payloads.
    if (type == TagType::end) {
      if (elements != 0) return base::fail(malformed("a list of end tags"));
      return List{};
    }
    if (elements > (bytes_.size() - offset_) / smallest_payload(type))
      return base::fail(malformed("a list longer than the data"));
    TRY_VOID(spend(elements * sizeof(Tag)));
    List out;
    out.reserve(elements);
    for (std::size_t i = 0; i < elements; ++i) out.push_back(TRY(payload(type, depth)));
    return out;
  }

  base::Result<Compound> compound(std::size_t depth) {
    if (depth > max_depth) return base::fail(malformed("nested too deeply"));
    Compound out;
    for (;;) {
      const auto type = TRY(tag_type());
      if (type == TagType::end) return out;
      TRY_VOID(spend(sizeof(NamedTag)));
      auto name = TRY(string());
      out.push_back({std::move(name), TRY(payload(type, depth))});
    }
  }

  std::string_view bytes_;
  std::size_t offset_ = 0;
  std::size_t budget_;
};

}  // namespace

base::Result<Tag> read_root(std::string_view bytes) { return Reader(bytes).root(); }

}  // namespace core::nbt
