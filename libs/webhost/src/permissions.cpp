#include "webhost/permissions.hpp"

#include <algorithm>

#include <fmt/format.h>

namespace webhost {

bool glob_match(std::string_view pattern, std::string_view text) {
  // Iterative matching with one backtrack point, enough for "*" and "?".
  std::size_t p = 0, t = 0, star = std::string_view::npos, resume = 0;
  while (t < text.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == text[t])) {
      ++p;
      ++t;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = t;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      t = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

base::Result<void> Permissions::check(std::string_view command, std::string_view window, PageOrigin origin) const {
  const auto refused = [&](std::string_view why) {
    return base::fail(base::Error::message(fmt::format("{} not allowed: {}", command, why)));
  };
  if (origin != PageOrigin::own_pages) return refused("the page is not one of the application's own pages");
  const auto found = std::ranges::lower_bound(granted, command, {}, &CommandGrant::command);
  if (found == granted.end() || found->command != command)
    return refused(fmt::format("no permission grants it to window `{}`", window));
  if (std::ranges::none_of(found->windows, [&](const std::string& pattern) { return glob_match(pattern, window); }))
    return refused(fmt::format("window `{}` has no permission for it", window));
  return {};
}

bool Permissions::opener_allows(std::string_view url) const {
  return std::ranges::any_of(opener_url_scope, [&](const std::string& pattern) { return glob_match(pattern, url); });
}

void grant(Permissions& permissions, std::string_view module, std::initializer_list<std::string_view> commands,
           const std::vector<std::string>& windows) {
  for (const auto command : commands)
    permissions.granted.push_back({fmt::format("plugin:{}|{}", module, command), windows});
  std::ranges::sort(permissions.granted, {}, &CommandGrant::command);
}

}  // namespace webhost
