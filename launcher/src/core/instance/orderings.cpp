#include "core/instance/orderings.hpp"

#include <algorithm>
#include <charconv>
#include <cstdint>

#include "base/text.hpp"

namespace core {

namespace {

// A run of digits too long for 32 bits reads as 0, so such a piece sorts below every real number.
std::uint32_t leading_number(std::string_view digits) {
  std::uint32_t value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  return error == std::errc() && end == digits.data() + digits.size() ? value : 0;
}

std::strong_ordering compare_segments(std::string_view a, std::string_view b) {
  const auto a_digits = base::leading_digits(a);
  const auto b_digits = base::leading_digits(b);
  if (a_digits.empty() || b_digits.empty()) return a.compare(b) <=> 0;
  if (const auto order = leading_number(a_digits) <=> leading_number(b_digits); order != 0) return order;
  return a.substr(a_digits.size()).compare(b.substr(b_digits.size())) <=> 0;
}

}  // namespace

std::strong_ordering compare_game_versions(std::string_view a, std::string_view b) {
  const auto a_segments = base::split(a, '.');
  const auto b_segments = base::split(b, '.');
  for (std::size_t i = 0; i < a_segments.size() && i < b_segments.size(); ++i)
    if (const auto order = compare_segments(a_segments[i], b_segments[i]); order != 0) return order;
  return a_segments.size() <=> b_segments.size();
}

void sort_game_versions(std::vector<std::string>& versions) {
  std::stable_sort(versions.begin(), versions.end(),
                   [](const std::string& x, const std::string& y) { return compare_game_versions(x, y) > 0; });
}

void sort_by_u64_desc(std::vector<std::string>& names) {
  std::stable_sort(names.begin(), names.end(),
                   [](const std::string& x, const std::string& y) { return x.size() > y.size(); });
}

}  // namespace core
