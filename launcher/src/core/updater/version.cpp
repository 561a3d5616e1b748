#include "core/updater/version.hpp"

#include <algorithm>
#include <charconv>
#include <compare>
#include <tuple>

#include "base/text.hpp"

namespace core {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool all_digits(std::string_view text) { return !text.empty() && std::ranges::all_of(text, is_digit); }

template <typename Number>
std::optional<Number> read_number(std::string_view text) {
  Number value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// A numeric part of a semantic version: digits without a leading zero.
std::optional<std::uint64_t> semantic_number(std::string_view text) {
  if (!all_digits(text) || (text.size() > 1 && text.front() == '0')) return std::nullopt;
  return read_number<std::uint64_t>(text);
}

bool is_identifier(std::string_view text) {
  return !text.empty() && std::ranges::all_of(text, [](char c) {
    return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
  });
}

// Numeric identifiers rank below alphanumeric ones and compare by value; the others compare as ASCII.
std::strong_ordering compare_identifiers(std::string_view a, std::string_view b) {
  const bool a_numeric = all_digits(a);
  const bool b_numeric = all_digits(b);
  if (a_numeric && b_numeric) {
    if (a.size() != b.size()) return a.size() <=> b.size();
    return a <=> b;
  }
  if (a_numeric != b_numeric) return a_numeric ? std::strong_ordering::less : std::strong_ordering::greater;
  return a <=> b;
}

std::strong_ordering compare(const SemanticVersion& a, const SemanticVersion& b) {
  if (const auto order = std::tie(a.major, a.minor, a.patch) <=> std::tie(b.major, b.minor, b.patch); order != 0)
    return order;
  // A release comes after every pre-release of the same numbers.
  if (a.prerelease.empty() || b.prerelease.empty()) return b.prerelease.size() <=> a.prerelease.size();
  for (std::size_t i = 0; i < a.prerelease.size() && i < b.prerelease.size(); ++i)
    if (const auto order = compare_identifiers(a.prerelease[i], b.prerelease[i]); order != 0) return order;
  return a.prerelease.size() <=> b.prerelease.size();
}

}  // namespace

std::string version_number_chars(std::string_view text) {
  std::string kept;
  for (const char c : text)
    if (is_digit(c) || c == '.') kept.push_back(c);
  return kept;
}

std::vector<std::uint32_t> parse_version_numbers(std::string_view text) {
  const std::string kept = version_number_chars(text);
  std::vector<std::uint32_t> numbers;
  for (const auto piece : base::split(kept, '.'))
    if (const auto number = read_number<std::uint32_t>(piece)) numbers.push_back(*number);
  return numbers;
}

std::optional<SemanticVersion> parse_semantic_version(std::string_view text) {
  if (const auto plus = text.find('+'); plus != std::string_view::npos) {
    const auto build = text.substr(plus + 1);
    if (!std::ranges::all_of(base::split(build, '.'), is_identifier)) return std::nullopt;
    text = text.substr(0, plus);
  }
  SemanticVersion version;
  if (const auto dash = text.find('-'); dash != std::string_view::npos) {
    for (const auto identifier : base::split(text.substr(dash + 1), '.')) {
      if (!is_identifier(identifier)) return std::nullopt;
      if (all_digits(identifier) && !semantic_number(identifier)) return std::nullopt;
      version.prerelease.emplace_back(identifier);
    }
    text = text.substr(0, dash);
  }
  const auto parts = base::split(text, '.');
  if (parts.size() != 3) return std::nullopt;
  const auto major = semantic_number(parts[0]);
  const auto minor = semantic_number(parts[1]);
  const auto patch = semantic_number(parts[2]);
  if (!major || !minor || !patch) return std::nullopt;
  version.major = *major;
  version.minor = *minor;
  version.patch = *patch;
  return version;
}

bool is_newer_version(std::string_view candidate, std::string_view current) {
  const auto candidate_semantic = parse_semantic_version(candidate);
  const auto current_semantic = parse_semantic_version(current);
  if (candidate_semantic && current_semantic) return compare(*candidate_semantic, *current_semantic) > 0;
  // Lexicographic order of the lists: a longer list with an equal beginning is the greater.
  return parse_version_numbers(candidate) > parse_version_numbers(current);
}

}  // namespace core
