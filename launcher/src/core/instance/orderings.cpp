#include "core/instance/orderings.hpp"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "base/text.hpp"

namespace core {

namespace {

std::string text_key(const base::Json& element, const char* key) {
  if (!element.is_object()) return {};
  const auto found = element.find(key);
  return found != element.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// Whole numbers only: a fraction, a sign or a quoted number counts as never played.
std::uint64_t count_key(const base::Json& element, const char* key) {
  if (!element.is_object()) return 0;
  const auto found = element.find(key);
  if (found == element.end()) return 0;
  if (found->is_number_unsigned()) return found->get<std::uint64_t>();
  if (found->is_number_integer() && found->get<std::int64_t>() >= 0) return found->get<std::uint64_t>();
  return 0;
}

void sort_by_lowered_text(std::vector<base::Json>& elements, const char* key) {
  std::stable_sort(elements.begin(), elements.end(), [key](const base::Json& x, const base::Json& y) {
    return base::to_lower(text_key(x, key)) < base::to_lower(text_key(y, key));
  });
}

// A segment's leading digits as a number; a run too long for 32 bits reads as 0.
std::uint32_t leading_number(std::string_view digits) {
  std::uint64_t value = 0;
  for (const char c : digits) {
    value = value * 10 + static_cast<unsigned>(c - '0');
    if (value > std::numeric_limits<std::uint32_t>::max()) return 0;
  }
  return static_cast<std::uint32_t>(value);
}

std::strong_ordering compare_segments(std::string_view a, std::string_view b) {
  const auto a_digits = base::leading_digits(a);
  const auto b_digits = base::leading_digits(b);
  if (a_digits.empty() || b_digits.empty()) return a.compare(b) <=> 0;
  if (const auto numbers = leading_number(a_digits) <=> leading_number(b_digits); numbers != 0) return numbers;
  return a.substr(a_digits.size()).compare(b.substr(b_digits.size())) <=> 0;
}

}  // namespace

void sort_recent_servers(std::vector<config::RecentServer>& servers) {
  std::stable_sort(servers.begin(), servers.end(), [](const config::RecentServer& x, const config::RecentServer& y) {
    return x.last_played > y.last_played;
  });
}

void sort_server_list_by_last_played(std::vector<base::Json>& entries) {
  std::stable_sort(entries.begin(), entries.end(), [](const base::Json& x, const base::Json& y) {
    return count_key(x, "last_played") > count_key(y, "last_played");
  });
}

void sort_hits_by_title(std::vector<base::Json>& hits) { sort_by_lowered_text(hits, "title"); }
void sort_hits_by_author(std::vector<base::Json>& hits) { sort_by_lowered_text(hits, "author"); }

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

void sort_subfolder_names(std::vector<std::string>& names) { std::stable_sort(names.begin(), names.end()); }

}  // namespace core
