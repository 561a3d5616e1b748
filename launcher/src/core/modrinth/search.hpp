#pragma once
// A search as the pages ask for it; both platforms answer it in Modrinth's hit shape.

#include <cstdint>
#include <string>
#include <vector>

namespace core {

inline constexpr std::uint64_t search_page_size = 20;

struct SearchQuery {
  std::string query;
  std::string project_type;
  std::string game_version;
  std::string loader;
  std::vector<std::string> categories;
  std::uint64_t page = 0;
  std::string sort;
  bool descending = true;
};

}  // namespace core
