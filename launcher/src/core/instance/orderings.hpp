#pragma once
// The fixed orders of the lists the launcher answers with. Every sort is stable, so equal elements
// keep the order they came in; none of them can fail.

#include <compare>
#include <string>
#include <string_view>
#include <vector>

namespace core {

// Newest first: 1.20.10 before 1.20.9, 1.21 before 1.20.6.
void sort_game_versions(std::vector<std::string>& versions);
std::strong_ordering compare_game_versions(std::string_view a, std::string_view b);

// Longest first, by UTF-8 length.
void sort_by_u64_desc(std::vector<std::string>& names);

}  // namespace core
