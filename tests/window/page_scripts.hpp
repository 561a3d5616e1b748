#pragma once
// What a page reads in the host's scripts, for the window tests that play the page's part.

#include <string>
#include <string_view>

#include "base/json.hpp"

namespace page_scripts {

// The JSON string literal that follows `marker` in a script of the host's: the bridge script's secret
// after "const secret = ", the window's label after "label: ".
inline std::string literal_after(const std::string& script, std::string_view marker) {
  const auto at = script.find(marker);
  if (at == std::string::npos) return {};
  const auto start = at + marker.size();
  std::size_t end = start + 1;
  while (end < script.size() && script[end] != '"') end += script[end] == '\\' ? 2 : 1;
  return base::Json::parse(script.substr(start, end - start + 1)).get<std::string>();
}

// The message that a delivery script hands to the page's function, as the page gets it.
inline base::Json delivered_message(const std::string& script) {
  const auto open = script.find("?.(");
  return base::Json::parse(base::Json::parse(script.substr(open + 3, script.rfind(')') - open - 3)).get<std::string>());
}

}  // namespace page_scripts
