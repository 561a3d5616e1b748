/*
 * Decides whether a window may run a framework command and whether an address may be opened.
 * Grants are kept as a list of full command names, each with the window patterns it holds for.
 * `grant` adds to that list and sorts it, and `check` relies on the order for its binary search.
 * Window labels and addresses are both compared through `glob_match`.
 */
#include "webhost/permissions.hpp"

#include <algorithm>
#include <cstdio>

#include <fmt/format.h>

namespace webhost {

bool glob_match(std::string_view pattern, std::string_view text) {
  // Iterative matching with one backtrack point, enough for "*" and "?".
  std::size_t p = 0, t = 0, star = std::string_view::npos, resume = 0;
  // With `a*c` and `abcc`, the star first stands for nothing and `c` fails on `b`. It then takes
  // `b`, and `c` matches, but text is left over. So it takes one more character, and the last `c`
  // matches at the end of both.
  while (t < text.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == text[t])) {
      ++p;
      ++t;
    } else if (p < pattern.size() && pattern[p] == '*') {
      // The star is first tried as an empty run, and its place is remembered. A later star
      // overwrites it, since going back to the latest one is enough.
      star = p++;
      resume = t;
    } else if (star != std::string_view::npos) {
      // On a mismatch the latest star takes one character more, and matching restarts just behind
      // it.
      p = star + 1;
      t = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  // The whole pattern has to be used up; a match of only the start of the pattern does not count.
  return p == pattern.size();
}

base::Result<void> Permissions::check(std::string_view command, std::string_view window, PageOrigin origin) const {
  // The page hears one text whatever the reason; the reason goes to the program's diagnostics.
  const auto refused = [&](std::string_view why) {
    std::fprintf(stderr, "[webhost] %.*s refused: %.*s\n", static_cast<int>(command.size()), command.data(),
                 static_cast<int>(why.size()), why.data());
    return base::fail(base::Error::message(fmt::format("Command {} not allowed by ACL", command)));
  };
  if (origin != PageOrigin::own_pages) return refused("the page is not one of the application's own pages");
  // The search needs `granted` sorted by command. It gives the first entry not less than the name,
  // which may be a different command, so the name is compared as well.
  const auto found = std::ranges::lower_bound(granted, command, {}, &CommandGrant::command);
  if (found == granted.end() || found->command != command)
    return refused(fmt::format("no permission grants it to window `{}`", window));
  // A grant with an empty window list holds for no window.
  if (std::ranges::none_of(found->windows, [&](const std::string& pattern) { return glob_match(pattern, window); }))
    return refused(fmt::format("window `{}` has no permission for it", window));
  return {};
}

// An empty scope allows no address.
bool Permissions::opener_allows(std::string_view url) const {
  return std::ranges::any_of(opener_url_scope, [&](const std::string& pattern) { return glob_match(pattern, url); });
}

void grant(Permissions& permissions, std::string_view module, std::initializer_list<std::string_view> commands,
           const std::vector<std::string>& windows) {
  // Each entry gets its own copy of the window list. Module `event` with command `listen` is
  // stored as `plugin:event|listen`, the form in which the page's command reaches `check`.
  for (const auto command : commands)
    permissions.granted.push_back({fmt::format("plugin:{}|{}", module, command), windows});
  // Sorting after each call keeps the list ready for `check`; code that appends to `granted` by
  // itself has to sort it too.
  std::ranges::sort(permissions.granted, {}, &CommandGrant::command);
}

// Of the window commands, these sets grant the ones that read state, plus
// `internal_toggle_maximize`. Creating, closing, moving or resizing a window, opening addresses
// and global shortcuts each need a separate grant.
void grant_default_sets(Permissions& permissions, const std::vector<std::string>& windows) {
  const auto& w = windows;
  grant(permissions, "app",
        {"version", "name", "host_version", "identifier", "bundle_type", "register_listener", "remove_listener"}, w);
  grant(permissions, "event", {"listen", "unlisten", "emit", "emit_to"}, w);
  grant(permissions, "image", {"new", "from_bytes", "from_path", "rgba", "size"}, w);
  grant(permissions, "menu",
        {"new",
         "append",
         "prepend",
         "insert",
         "remove",
         "remove_at",
         "items",
         "get",
         "popup",
         "create_default",
         "set_as_app_menu",
         "set_as_window_menu",
         "text",
         "set_text",
         "is_enabled",
         "set_enabled",
         "set_accelerator",
         "set_as_windows_menu_for_nsapp",
         "set_as_help_menu_for_nsapp",
         "is_checked",
         "set_checked",
         "set_icon"},
        w);
  grant(permissions, "path",
        {"resolve_directory", "resolve", "normalize", "join", "dirname", "extname", "basename", "is_absolute"}, w);
  grant(permissions, "resources", {"close"}, w);
  grant(permissions, "tray",
        {"new", "get_by_id", "remove_by_id", "set_icon", "set_menu", "set_tooltip", "set_title", "set_visible",
         "set_temp_dir_path", "set_icon_as_template", "set_show_menu_on_left_click"},
        w);
  grant(permissions, "webview", {"get_all_webviews", "webview_position", "webview_size", "internal_toggle_devtools"},
        w);
  grant(permissions, "window", {"get_all_windows",    "scale_factor",
                                "inner_position",     "outer_position",
                                "inner_size",         "outer_size",
                                "is_fullscreen",      "is_minimized",
                                "is_maximized",       "is_focused",
                                "is_decorated",       "is_resizable",
                                "is_maximizable",     "is_minimizable",
                                "is_closable",        "is_visible",
                                "is_enabled",         "title",
                                "current_monitor",    "primary_monitor",
                                "monitor_from_point", "available_monitors",
                                "cursor_position",    "theme",
                                "is_always_on_top",   "internal_toggle_maximize"},
        w);
}

}  // namespace webhost
