#pragma once
// Records declare their members once; strict reading with its messages, writing in declared order and
// the sorted JSON value all come from that declaration.
//
//   struct LastWorldEntry {
//     std::string instance_id;
//     std::uint64_t last_played = 0;
//     static constexpr std::string_view record_name = "LastWorldEntry";
//     static constexpr auto fields() {
//       return std::tuple{base::field("instance_id", &LastWorldEntry::instance_id),
//                         base::field("last_played", &LastWorldEntry::last_played)};
//     }
//   };
//
// Members are required unless declared `optional`; a missing optional member keeps the value of its
// member initialiser. std::optional members also read null as absent.

#include <algorithm>
#include <concepts>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "base/json.hpp"
#include "base/result.hpp"

namespace base {

enum class Presence { required, optional };
enum class Absent { null, omitted };  // how an empty std::optional member is written

template <typename R, typename T>
struct Field {
  std::string_view key;
  T R::*member;
  Presence presence = Presence::required;
  Absent absent = Absent::null;
};

template <typename R, typename T>
constexpr Field<R, T> field(std::string_view key, T R::*member, Presence presence = Presence::required,
                            Absent absent = Absent::null) {
  return {key, member, presence, absent};
}

enum class ArrayForm { refused, accepted };

template <typename T>
concept Record = requires {
  { T::record_name } -> std::convertible_to<std::string_view>;
  T::fields();
};

// Where a reader stands: the JSON pointer of the value and the document's duplicated keys. Read from
// text, it also knows where each value ends, and notes where the first fault lies.
struct ReadContext {
  const DuplicateKeys* duplicates = nullptr;
  std::string pointer;
  const ValueEnds* ends = nullptr;
  std::optional<std::size_t>* fault = nullptr;
  std::string_view text;  // the whole text, for a value read from one

  ReadContext at(std::string_view token) const {
    return {duplicates, pointer + "/" + pointer_token(token), ends, fault, text};
  }
  // The first value of a key this object gives twice; none for a key given once.
  const FirstValue* first_of_repeated(std::string_view key) const {
    if (!duplicates) return nullptr;
    const auto found = duplicates->find({pointer, std::string(key)});
    return found == duplicates->end() ? nullptr : &found->second;
  }
  // Where this value ends in the text; none for a value that came parsed.
  std::optional<std::size_t> end() const {
    if (!ends) return std::nullopt;
    const auto found = ends->find(pointer);
    if (found == ends->end()) return std::nullopt;
    return found->second;
  }
  // The innermost reader that fails notes its place first; the readers around it keep that note.
  Error fault_here(Error error) const {
    if (fault && !*fault) *fault = end();
    return error;
  }
};

inline Error invalid_type(const Json& found, std::string_view expected) {
  return Error::json(fmt::format("invalid type: {}, expected {}", describe_json_value(found), expected));
}

// How one C++ type reads from and writes to JSON. Specialise for a type with a form of its own.
template <typename T, typename = void>
struct JsonCodec;

template <>
struct JsonCodec<std::string> {
  static Result<std::string> read(const Json& v, const ReadContext&) {
    if (!v.is_string()) return fail(invalid_type(v, "a string"));
    return v.get<std::string>();
  }
  static Json write(const std::string& value) { return value; }
};

template <>
struct JsonCodec<bool> {
  static Result<bool> read(const Json& v, const ReadContext&) {
    if (!v.is_boolean()) return fail(invalid_type(v, "a boolean"));
    return v.get<bool>();
  }
  static Json write(bool value) { return value; }
};

template <typename T>
requires(std::is_unsigned_v<T> && !std::is_same_v<T, bool>) struct JsonCodec<T> {
  static constexpr std::string_view name = sizeof(T) == 4 ? "u32" : sizeof(T) == 8 ? "u64" : "u16";
  static Result<T> read(const Json& v, const ReadContext&) {
    // A value built in code holds a non-negative number as signed; only the parser makes it unsigned.
    if (v.is_number_unsigned() || (v.is_number_integer() && v.get<std::int64_t>() >= 0)) {
      const auto n = v.get<std::uint64_t>();
      if (n > std::numeric_limits<T>::max())
        return fail(Error::json(fmt::format("invalid value: integer `{}`, expected {}", n, name)));
      return static_cast<T>(n);
    }
    if (v.is_number_integer())
      return fail(Error::json(fmt::format("invalid value: integer `{}`, expected {}", v.get<std::int64_t>(), name)));
    return fail(invalid_type(v, name));
  }
  static Json write(T value) { return value; }
};

template <>
struct JsonCodec<std::int64_t> {
  static Result<std::int64_t> read(const Json& v, const ReadContext&) {
    if (v.is_number_integer() && !v.is_number_unsigned()) return v.get<std::int64_t>();
    if (v.is_number_unsigned()) {
      const auto n = v.get<std::uint64_t>();
      if (n > std::uint64_t(std::numeric_limits<std::int64_t>::max()))
        return fail(Error::json(fmt::format("invalid value: integer `{}`, expected i64", n)));
      return static_cast<std::int64_t>(n);
    }
    return fail(invalid_type(v, "i64"));
  }
  static Json write(std::int64_t value) { return value; }
};

template <>
struct JsonCodec<double> {
  static Result<double> read(const Json& v, const ReadContext&) {
    if (!v.is_number()) return fail(invalid_type(v, "f64"));
    return v.get<double>();
  }
  static Json write(double value) { return value; }
};

template <>
struct JsonCodec<Json> {
  static Result<Json> read(const Json& v, const ReadContext&) { return v; }
  static Json write(const Json& value) { return value; }
};

template <typename T>
struct JsonCodec<std::optional<T>> {
  static Result<std::optional<T>> read(const Json& v, const ReadContext& context) {
    if (v.is_null()) return std::optional<T>{};
    return std::optional<T>(TRY(JsonCodec<T>::read(v, context)));
  }
  static Json write(const std::optional<T>& value) { return value ? JsonCodec<T>::write(*value) : Json(nullptr); }
};

template <typename T>
struct JsonCodec<std::vector<T>> {
  static Result<std::vector<T>> read(const Json& v, const ReadContext& context) {
    if (!v.is_array()) return fail(invalid_type(v, "a sequence"));
    std::vector<T> out;
    out.reserve(v.size());
    for (std::size_t i = 0; i < v.size(); ++i) {
      const auto element = context.at(std::to_string(i));
      auto read = JsonCodec<T>::read(v[i], element);
      if (!read) return fail(element.fault_here(std::move(read).error()));
      out.push_back(std::move(*read));
    }
    return out;
  }
  static Json write(const std::vector<T>& values) {
    Json out = Json::array();
    for (const auto& value : values) out.push_back(JsonCodec<T>::write(value));
    return out;
  }
};

// A free map keeps the later value of a repeated key, so duplicates are not looked at here.
template <typename T>
struct JsonCodec<std::map<std::string, T>> {
  static Result<std::map<std::string, T>> read(const Json& v, const ReadContext& context) {
    if (!v.is_object()) return fail(invalid_type(v, "a map"));
    std::map<std::string, T> out;
    for (const auto& [key, value] : v.items()) {
      const auto member = context.at(key);
      auto read = JsonCodec<T>::read(value, member);
      if (!read) return fail(member.fault_here(std::move(read).error()));
      out.emplace(key, std::move(*read));
    }
    return out;
  }
  static Json write(const std::map<std::string, T>& values) {
    Json out = Json::object();
    for (const auto& [key, value] : values) out[key] = JsonCodec<T>::write(value);
    return out;
  }
};

namespace detail {

template <typename T>
struct is_optional : std::false_type {};
template <typename T>
struct is_optional<std::optional<T>> : std::true_type {};

template <typename R>
constexpr bool reads_array_form() {
  if constexpr (requires { R::array_form; })
    return R::array_form == ArrayForm::accepted;
  else
    return false;
}

template <typename R, typename Visit>
constexpr void for_each_field(Visit&& visit) {
  std::apply([&](const auto&... f) { (visit(f), ...); }, R::fields());
}

// An object's members in the order the text wrote them, so that the first fault named is the first
// a reader of the text meets; a parsed value has only its keys' order.
inline std::vector<std::pair<const std::string*, const Json*>> members_in_text_order(const Json& object,
                                                                                     const ReadContext& context) {
  std::vector<std::pair<const std::string*, const Json*>> members;
  members.reserve(object.size());
  for (auto member = object.begin(); member != object.end(); ++member)
    members.emplace_back(&member.key(), &member.value());
  if (context.ends) {
    std::vector<std::size_t> ends;
    ends.reserve(members.size());
    for (const auto& [key, value] : members) ends.push_back(context.at(*key).end().value_or(0));
    std::vector<std::size_t> order(members.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return ends[a] < ends[b]; });
    std::vector<std::pair<const std::string*, const Json*>> sorted;
    sorted.reserve(members.size());
    for (const auto i : order) sorted.push_back(members[i]);
    members = std::move(sorted);
  }
  return members;
}

// Where a reader of the text stands once it has read `end` and the separator after it: on the first
// character of the next element, which it counts as read.
inline std::size_t next_element(std::string_view text, std::size_t end) {
  const auto blank = [&](std::size_t at) { return at < text.size() && std::string_view(" \t\n\r").contains(text[at]); };
  while (blank(end)) ++end;
  if (end < text.size() && text[end] == ',') ++end;
  while (blank(end)) ++end;
  return end + 1;
}

}  // namespace detail

// The members by position, as many as the record declares.
template <Record R>
Result<R> read_record_elements(const Json& value, const ReadContext& context) {
  constexpr std::size_t count = std::tuple_size_v<decltype(R::fields())>;
  R record{};
  std::optional<Error> failure;
  std::size_t index = 0;
  detail::for_each_field<R>([&](const auto& f) {
    const std::size_t this_index = index++;
    if (failure) return;
    if (this_index >= value.size()) {
      if (f.presence == Presence::required)
        failure = context.fault_here(Error::json(fmt::format("invalid length {}, expected struct {} with {} elements",
                                                             value.size(), R::record_name, count)));
      return;
    }
    using T = std::remove_cvref_t<decltype(record.*(f.member))>;
    const auto element = context.at(std::to_string(this_index));
    auto read = JsonCodec<T>::read(value[this_index], element);
    if (!read)
      failure = element.fault_here(std::move(read).error());
    else
      record.*(f.member) = std::move(*read);
  });
  if (failure) return fail(std::move(*failure));
  return record;
}

// The array form: members by position in declared order, the optional ones at the end left out. Only
// records that declare `static constexpr auto array_form = base::ArrayForm::accepted;` read it.
template <Record R>
Result<R> read_record_array(const Json& value, const ReadContext& context) {
  constexpr std::size_t count = std::tuple_size_v<decltype(R::fields())>;
  const auto read = read_record_elements<R>(value, context);
  if (!read || value.size() <= count) return read;
  // A reader of the text stops after the last member and finds more where the array should close; a
  // parsed array is counted whole.
  const auto last_end = context.at(std::to_string(count - 1)).end();
  if (last_end && context.fault && !context.text.empty()) {
    *context.fault = detail::next_element(context.text, *last_end);
    return fail(Error::json("trailing characters"));
  }
  return fail(context.fault_here(
      Error::json(fmt::format("invalid length {}, expected fewer elements in array", value.size()))));
}

template <Record R>
Result<R> read_record(const Json& value, const ReadContext& context = {}) {
  if constexpr (detail::reads_array_form<R>())
    if (value.is_array()) return read_record_array<R>(value, context);
  if (!value.is_object())
    return fail(context.fault_here(invalid_type(value, fmt::format("struct {}", R::record_name))));
  R record{};
  constexpr std::size_t count = std::tuple_size_v<decltype(R::fields())>;
  bool seen[count] = {};
  for (const auto& [key, member_value] : detail::members_in_text_order(value, context)) {
    const auto member = context.at(*key);
    std::optional<Error> failure;
    std::size_t index = 0;
    detail::for_each_field<R>([&](const auto& f) {
      const std::size_t this_index = index++;
      if (failure || f.key != *key) return;
      using T = std::remove_cvref_t<decltype(record.*(f.member))>;
      if (const auto* first = context.first_of_repeated(*key)) {
        // A reader of the text meets the first value before the repetition, so its fault comes first.
        const ReadContext first_context{nullptr, member.pointer, nullptr, nullptr, {}};
        auto read_first = JsonCodec<T>::read(first->value, first_context);
        if (!read_first) {
          if (context.fault && !*context.fault) *context.fault = first->end;
          failure = std::move(read_first).error();
        } else {
          failure = member.fault_here(Error::json(fmt::format("duplicate field `{}`", *key)));
        }
        return;
      }
      auto read = JsonCodec<T>::read(*member_value, member);
      if (!read) {
        failure = member.fault_here(std::move(read).error());
        return;
      }
      record.*(f.member) = std::move(*read);
      seen[this_index] = true;
    });
    if (failure) return fail(std::move(*failure));
  }
  std::optional<Error> missing;
  std::size_t index = 0;
  detail::for_each_field<R>([&](const auto& f) {
    const std::size_t this_index = index++;
    if (!missing && !seen[this_index] && f.presence == Presence::required)
      missing = context.fault_here(Error::json(fmt::format("missing field `{}`", f.key)));
  });
  if (missing) return fail(std::move(*missing));
  return record;
}

template <typename T>
OrderedJson to_ordered_value(const T& value);

// The record in declared member order, the form of files and compact answers.
template <Record R>
OrderedJson to_ordered_json(const R& record) {
  OrderedJson out = OrderedJson::object();
  detail::for_each_field<R>([&](const auto& f) {
    using T = std::remove_cvref_t<decltype(record.*(f.member))>;
    if constexpr (detail::is_optional<T>::value) {
      if (!(record.*(f.member)) && f.absent == Absent::omitted) return;
    }
    out[std::string(f.key)] = to_ordered_value(record.*(f.member));
  });
  return out;
}

// Any value as it is sent: records keep their declared member order at every depth, and everything
// else has the form of its JSON value.
template <typename T>
OrderedJson to_ordered_value(const T& value) {
  if constexpr (Record<T>) {
    return to_ordered_json(value);
  } else if constexpr (std::is_same_v<T, OrderedJson>) {
    return value;
  } else if constexpr (std::is_same_v<T, Json>) {
    return OrderedJson(value);
  } else if constexpr (detail::is_optional<T>::value) {
    return value ? to_ordered_value(*value) : OrderedJson(nullptr);
  } else if constexpr (requires { JsonCodec<T>::write_ordered(value); }) {
    return JsonCodec<T>::write_ordered(value);
  } else if constexpr (requires { value.begin()->second; }) {
    OrderedJson out = OrderedJson::object();
    for (const auto& [key, member] : value) out[key] = to_ordered_value(member);
    return out;
  } else if constexpr (requires { value.begin(); } && !std::is_convertible_v<T, std::string_view>) {
    OrderedJson out = OrderedJson::array();
    for (const auto& element : value) out.push_back(to_ordered_value(element));
    return out;
  } else {
    return OrderedJson(JsonCodec<T>::write(value));
  }
}

// The record as a JSON value, keys sorted.
template <Record R>
Json to_json_value(const R& record) {
  return Json(to_ordered_json(record));
}

template <Record R>
struct JsonCodec<R> {
  static Result<R> read(const Json& v, const ReadContext& context) { return read_record<R>(v, context); }
  static Json write(const R& record) { return to_json_value(record); }
};

// Reads a whole document as the record: strict text rules, duplicates refused.
// A fault names its place in the text: "missing field `date` at line 1 column 40".
// The positions cost as much memory as the values again, and only a fault needs them: a text is read
// without them first, and once more with them when it does not read as the record.
template <typename T>
Result<T> parse_as(std::string_view text) {
  {
    auto plain = TRY(parse_json(text, Positions::dropped));
    const ReadContext context{&plain.duplicates, "", nullptr, nullptr, text};
    if (auto read = JsonCodec<T>::read(plain.value, context)) return read;
  }
  auto parsed = TRY(parse_json(text, Positions::kept));
  std::optional<std::size_t> fault;
  const ReadContext context{&parsed.duplicates, "", &parsed.ends, &fault, text};
  auto read = JsonCodec<T>::read(parsed.value, context);
  if (read) return read;
  auto error = context.fault_here(std::move(read).error());
  if (!fault) return fail(std::move(error));
  return fail(Error(error.kind(), fmt::format("{} at {}", error.inner(), text_position(text, *fault))));
}

// A record's pretty text, as every record file holds it.
template <Record R>
std::string to_pretty_text(const R& record) {
  return to_pretty(to_ordered_json(record));
}

}  // namespace base
