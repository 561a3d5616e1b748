#pragma once
// Which of the framework's own commands ("plugin:<module>|<command>") a window may call. The list is
// resolved when the program is built; the launcher's own commands need no grant.

#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"

namespace webhost {

// Where the calling page came from: the application's own pages, or anything else.
enum class PageOrigin { own_pages, remote };

struct CommandGrant {
  std::string command;               // full name, "plugin:window|show"
  std::vector<std::string> windows;  // window label patterns (glob)
};

struct Permissions {
  std::vector<CommandGrant> granted;          // sorted by command, granted to the application's own pages only
  std::vector<std::string> opener_url_scope;  // URL patterns (glob) that the opener may open

  // Failure: the refusal that the page's call is rejected with.
  base::Result<void> check(std::string_view command, std::string_view window, PageOrigin origin) const;

  bool opener_allows(std::string_view url) const;
};

// A glob over the whole text: "*" matches any run of characters, "?" any one.
bool glob_match(std::string_view pattern, std::string_view text);

// Expands "plugin:<module>|" and each of `commands` into one grant for `windows`, and keeps the list sorted.
void grant(Permissions& permissions, std::string_view module, std::initializer_list<std::string_view> commands,
           const std::vector<std::string>& windows);

}  // namespace webhost
