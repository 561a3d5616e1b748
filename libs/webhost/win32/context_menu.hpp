#pragma once
// The view's own context menu, cut down to what a text field needs: our pages are no web pages to go
// back in, save, print or inspect, but a login or a chat line still wants its cut, copy and paste.

#include <string>
#include <string_view>
#include <vector>

namespace webhost::win32 {

struct MenuItem {
  std::string name;  // the runtime's unlocalised name: "cut", "saveAs", ...
  bool separator = false;
};

inline bool is_edit_item(std::string_view name) {
  for (const std::string_view kept : {"undo", "redo", "cut", "copy", "paste", "pasteAndMatchStyle", "selectAll"})
    if (name == kept) return true;
  return false;
}

// Which of `items` stay: the edit items, and a separator only where it parts two groups of them.
inline std::vector<bool> kept_menu_items(const std::vector<MenuItem>& items) {
  std::vector<bool> kept(items.size(), false);
  std::size_t pending_separator = items.size();  // one met since the last kept item, not yet placed
  bool any_kept = false;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (items[i].separator) {
      if (any_kept && pending_separator == items.size()) pending_separator = i;
      continue;
    }
    if (!is_edit_item(items[i].name)) continue;
    if (pending_separator != items.size()) kept[pending_separator] = true;
    pending_separator = items.size();
    kept[i] = any_kept = true;
  }
  return kept;
}

}  // namespace webhost::win32
