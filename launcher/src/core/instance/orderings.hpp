#pragma once
// The fixed orders of the lists the launcher answers with. Every sort is stable, so equal elements
// keep the order they came in; none of them can fail, whatever shape the elements have.

#include <compare>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.hpp"
#include "config/records.hpp"

namespace core {

// Most recently played first.
void sort_recent_servers(std::vector<config::RecentServer>& servers);
void sort_server_list_by_last_played(std::vector<base::Json>& entries);

// Ignoring letter case, by code point; a missing title or author sorts as the empty text.
void sort_hits_by_title(std::vector<base::Json>& hits);
void sort_hits_by_author(std::vector<base::Json>& hits);

// Newest first: 1.20.10 before 1.20.9, 1.21 before 1.20.6.
void sort_game_versions(std::vector<std::string>& versions);
std::strong_ordering compare_game_versions(std::string_view a, std::string_view b);

// Longest first, by UTF-8 length.
void sort_by_u64_desc(std::vector<std::string>& names);

// By byte, case kept: "Saves" before "mods".
void sort_subfolder_names(std::vector<std::string>& names);

}  // namespace core
