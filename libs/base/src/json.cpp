#include "base/json.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>
#include <limits>
#include <new>
#include <vector>

#include <fmt/format.h>

namespace base {

std::string pointer_token(std::string_view key) {
  std::string out;
  for (const char c : key) {
    if (c == '~')
      out += "~0";
    else if (c == '/')
      out += "~1";
    else
      out += c;
  }
  return out;
}

namespace {

constexpr std::size_t max_depth = 512;

// What a read document may cost in memory: a small multiple of its size. The cost of each value is
// counted as the library lays it out (its slot, with the slack of a growing array; a member's tree
// node and key; a container's own allocation; a long text's buffer; a kept position's entry), so that
// a text of millions of `{}` or `0` under any size limit is refused while it is read instead of
// costing a gigabyte. The services' documents (the asset index, the version manifest, version
// records, the platforms' answers), written compactly, cost at most five times their size by this
// count, and ten with their positions kept; the budgets are twice and one and a half times that, and a
// small text may always cost as much as `cost_floor`.
constexpr std::size_t cost_per_byte = 10;
constexpr std::size_t kept_cost_per_byte = 15;
constexpr std::size_t cost_floor = 64 * 1024;
constexpr std::size_t slot_cost = 2 * sizeof(Json);
constexpr std::size_t member_cost = 64;
constexpr std::size_t container_cost = 64;
constexpr std::size_t position_cost = 64;
constexpr std::size_t short_text = 15;  // held in place by the string itself

std::size_t text_cost(std::size_t length) { return length > short_text ? length + 17 : 0; }

// The library words a syntax error as "[json.exception.parse_error.101] parse error at line 1, column 5:
// syntax error while parsing value - invalid literal; last read: 'tru'". A player needs the fault
// and where it is, then the details: "invalid literal at line 1 column 5; last read: 'tru'". The
// details quote the text, so they come last, where a caller can cut them off.
std::string syntax_fault(std::string_view message, std::string_view position) {
  if (message.starts_with("[json.exception.")) {
    const auto framing = message.find(": ");
    if (framing != std::string_view::npos) message.remove_prefix(framing + 2);
  }
  const auto fault = message.find(" - ");
  if (message.starts_with("syntax error") && fault != std::string_view::npos) message.remove_prefix(fault + 3);
  const auto details = message.find("; ");
  if (details == std::string_view::npos) return fmt::format("{} at {}", message, position);
  return fmt::format("{} at {}{}", message.substr(0, details), position, message.substr(details));
}

// Reads the text for the library's parser and counts what it took, so that each value's end is known.
class CountingIterator {
 public:
  using iterator_category = std::input_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;

  CountingIterator(const char* at, std::size_t* taken) : at_(at), taken_(taken) {}
  reference operator*() const { return *at_; }
  CountingIterator& operator++() {
    ++at_;
    ++*taken_;
    return *this;
  }
  CountingIterator operator++(int) {
    auto before = *this;
    ++*this;
    return before;
  }
  bool operator==(const CountingIterator& other) const { return at_ == other.at_; }

 private:
  const char* at_;
  std::size_t* taken_;
};

// Builds the value like nlohmann's own DOM reader, and notes every key given twice in an object.
class DomBuilder final : public nlohmann::json_sax<Json> {
 public:
  DomBuilder(std::string_view text, ParsedJson& out, const std::size_t* taken)
      : text_(text),
        out_(out),
        taken_(taken),
        budget_(cost_floor + (taken ? kept_cost_per_byte : cost_per_byte) * text.size()) {}

  bool null() override { return put(Json(nullptr)); }
  bool boolean(bool value) override { return put(Json(value)); }
  bool number_integer(number_integer_t value) override { return put_number(Json(value)); }
  bool number_unsigned(number_unsigned_t value) override { return put_number(Json(value)); }
  bool number_float(number_float_t value, const string_t&) override { return put_number(Json(value)); }
  bool string(string_t& value) override { return charge(text_cost(value.size())) && put(Json(std::move(value))); }
  bool binary(binary_t& value) override { return charge(value.size()) && put(Json::binary(std::move(value))); }

  bool start_object(std::size_t) override { return charge(container_cost) && open(Json::object()); }
  bool start_array(std::size_t) override { return charge(container_cost) && open(Json::array()); }
  bool end_object() override { return close(); }
  bool end_array() override { return close(); }

  bool key(string_t& key) override {
    if (!charge(member_cost + text_cost(key.size()))) return false;
    Frame& frame = stack_.back();
    if (const auto earlier = frame.container->find(key); earlier != frame.container->end()) {
      std::optional<std::size_t> end;
      if (const auto ended = out_.ends.find(frame.pointer + "/" + pointer_token(key)); ended != out_.ends.end())
        end = ended->second;
      out_.duplicates.try_emplace({frame.pointer, key}, FirstValue{std::move(*earlier), end});
    }
    frame.key = std::move(key);
    return true;
  }

  bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& ex) override {
    error_ = syntax_fault(ex.what(), text_position(text_, position));
    return false;
  }

  const std::string& error() const { return error_; }

 private:
  struct Frame {
    Json* container;
    std::string pointer;
    std::string key;
  };

  // Where the next value goes, and its JSON pointer.
  std::pair<Json*, std::string> slot() {
    if (stack_.empty()) return {&out_.value, ""};
    Frame& frame = stack_.back();
    if (frame.container->is_array()) {
      const std::string pointer = frame.pointer + "/" + std::to_string(frame.container->size());
      frame.container->push_back(nullptr);
      return {&frame.container->back(), pointer};
    }
    return {&(*frame.container)[frame.key], frame.pointer + "/" + pointer_token(frame.key)};
  }

  // Counts what the next value will cost; false, with the error, once the document costs too much.
  bool charge(std::size_t bytes) {
    cost_ += bytes;
    if (cost_ <= budget_) return true;
    error_ = fmt::format("too many values for a document of {} bytes", text_.size());
    return false;
  }

  // A kept position costs its entry and its pointer, which grows with the depth.
  std::size_t position_cost_of(const std::string& pointer) const {
    return taken_ ? position_cost + text_cost(pointer.size()) : 0;
  }

  bool put(Json value, std::size_t lookahead = 0) {
    auto [target, pointer] = slot();
    if (!charge(slot_cost + position_cost_of(pointer))) return false;
    *target = std::move(value);
    if (taken_) out_.ends[std::move(pointer)] = *taken_ - lookahead;
    return true;
  }

  // A number is known to end only once the character after it has been read.
  bool put_number(Json value) {
    const bool looked_ahead = taken_ && *taken_ > 0 && *taken_ <= text_.size() &&
                              std::string_view("0123456789").find(text_[*taken_ - 1]) == std::string_view::npos;
    return put(std::move(value), looked_ahead ? 1 : 0);
  }

  bool open(Json empty) {
    if (stack_.size() >= max_depth) {
      error_ = fmt::format("nesting deeper than {} levels", max_depth);
      return false;
    }
    auto [target, pointer] = slot();
    if (!charge(slot_cost + position_cost_of(pointer))) return false;
    *target = std::move(empty);
    stack_.push_back({target, std::move(pointer), {}});
    return true;
  }

  bool close() {
    if (taken_) out_.ends[std::move(stack_.back().pointer)] = *taken_;
    stack_.pop_back();
    return true;
  }

  std::string_view text_;
  ParsedJson& out_;
  const std::size_t* taken_;  // characters the parser has read, when positions are kept
  std::vector<Frame> stack_;
  std::string error_;
  std::size_t budget_;
  std::size_t cost_ = 0;
};

// Frees a value from its last leaf on, so that freeing it needs no memory of its own: the library
// frees a large list through a second list of its size, which a shortage of memory cannot give, and
// it cannot fail there. The path from the top is at most the nesting a text may have.
void dismantle(Json& root) {
  std::array<Json*, max_depth + 1> path{&root};
  std::size_t depth = 0;
  for (;;) {
    Json& node = *path[depth];
    if (node.is_structured() && !node.empty()) {
      path[++depth] = node.is_array() ? &node.back() : &std::prev(node.end()).value();
      continue;
    }
    if (depth == 0) return;
    Json& parent = *path[--depth];
    if (parent.is_array()) {
      parent.get_ref<Json::array_t&>().pop_back();
    } else {
      auto& members = parent.get_ref<Json::object_t&>();
      members.erase(std::prev(members.end()));
    }
  }
}

template <typename AnyJson>
std::string dump(const AnyJson& value, int indent) {
  return value.dump(indent, ' ', false, nlohmann::detail::error_handler_t::replace);
}

}  // namespace

// Lines and columns count from 1. `end` counts the bytes read with the faulty one, so the end of the
// text counts as one more: "[1," fails at column 4.
std::string text_position(std::string_view text, std::size_t end) {
  const auto read = text.substr(0, std::min(end, text.size()));
  const auto line = 1 + std::count(read.begin(), read.end(), '\n');
  const auto line_start = read.rfind('\n');
  const auto column = line_start == std::string_view::npos ? end : end - line_start - 1;
  return fmt::format("line {} column {}", line, column);
}

Result<ParsedJson> parse_json(std::string_view text, Positions positions) {
  if (text.starts_with("\xEF\xBB\xBF")) return fail(Error::json("expected value at line 1 column 1"));
  ParsedJson out;
  std::string error;
  try {
    if (positions == Positions::kept) {
      std::size_t taken = 0;
      DomBuilder builder(text, out, &taken);
      if (!Json::sax_parse(CountingIterator(text.data(), &taken), CountingIterator(text.data() + text.size(), &taken),
                           &builder, nlohmann::detail::input_format_t::json, true))
        error = builder.error().empty() ? "invalid JSON" : builder.error();
    } else {
      DomBuilder builder(text, out, nullptr);
      if (!Json::sax_parse(text, &builder, nlohmann::detail::input_format_t::json, true))
        error = builder.error().empty() ? "invalid JSON" : builder.error();
    }
  } catch (const std::bad_alloc&) {
    error = fmt::format("not enough memory for a document of {} bytes", text.size());
  }
  if (error.empty()) return out;
  // What was read so far goes before the error is made, in a way that needs no memory.
  dismantle(out.value);
  for (auto& [place, first] : out.duplicates) dismantle(first.value);
  return fail(Error::json(std::move(error)));
}

std::string to_pretty(const Json& value) { return dump(value, 2); }
std::string to_pretty(const OrderedJson& value) { return dump(value, 2); }
std::string to_compact(const Json& value) { return dump(value, -1); }
std::string to_compact(const OrderedJson& value) { return dump(value, -1); }

void append_json_string(std::string& out, std::string_view text) {
  static constexpr char hex[] = "0123456789abcdef";
  out.reserve(out.size() + text.size() + 2);
  out.push_back('"');
  std::size_t plain = 0;  // the start of the run of bytes that need no escape
  for (std::size_t at = 0; at < text.size(); ++at) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte >= 0x20 && byte != '"' && byte != '\\') continue;
    out.append(text, plain, at - plain);
    plain = at + 1;
    switch (byte) {
      case '"':
        out.append("\\\"");
        break;
      case '\\':
        out.append("\\\\");
        break;
      case '\b':
        out.append("\\b");
        break;
      case '\f':
        out.append("\\f");
        break;
      case '\n':
        out.append("\\n");
        break;
      case '\r':
        out.append("\\r");
        break;
      case '\t':
        out.append("\\t");
        break;
      default:
        out.append("\\u00");
        out.push_back(hex[byte >> 4]);
        out.push_back(hex[byte & 0xF]);
    }
  }
  out.append(text, plain, text.size() - plain);
  out.push_back('"');
}

std::optional<std::string> find_text(const Json& value, std::string_view key) {
  if (!value.is_object()) return std::nullopt;
  const auto found = value.find(key);
  if (found == value.end() || !found->is_string()) return std::nullopt;
  return found->get<std::string>();
}

std::string text_at(const Json& value, std::string_view key) { return find_text(value, key).value_or(""); }

bool flag_at(const Json& value, std::string_view key, bool fallback) {
  if (!value.is_object()) return fallback;
  const auto found = value.find(key);
  return found != value.end() && found->is_boolean() ? found->get<bool>() : fallback;
}

std::int64_t integer_at(const Json& value, std::string_view key, std::int64_t fallback) {
  if (!value.is_object()) return fallback;
  const auto found = value.find(key);
  if (found == value.end() || !found->is_number_integer()) return fallback;
  if (found->is_number_unsigned() &&
      found->get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
    return fallback;
  return found->get<std::int64_t>();
}

std::string id_text(const Json& value) {
  if (value.is_number_integer()) return std::to_string(value.get<std::int64_t>());
  return value.is_string() ? value.get<std::string>() : std::string();
}

std::string describe_json_value(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::boolean:
      return fmt::format("boolean `{}`", value.get<bool>());
    case Json::value_t::number_integer:
      return fmt::format("integer `{}`", value.get<std::int64_t>());
    case Json::value_t::number_unsigned:
      return fmt::format("integer `{}`", value.get<std::uint64_t>());
    case Json::value_t::number_float:
      return fmt::format("floating point `{}`", to_compact(value));
    case Json::value_t::string:
      return fmt::format("string {}", to_compact(value));
    case Json::value_t::array:
      return "sequence";
    case Json::value_t::object:
      return "map";
    case Json::value_t::binary:
      return "byte array";
    case Json::value_t::discarded:
      break;
  }
  return "value";
}

}  // namespace base
