#include <gtest/gtest.h>

#include "lib/app_context.hpp"

namespace {

using webhost::PageOrigin;

webhost::AppConfig installer_context() {
  static const webhost::EmbeddedAssets no_pages{};
  auto context = installer::build_application_context(no_pages);
  EXPECT_TRUE(context);
  return *context;
}

TEST(InstallerContext, OneFramelessFixedWindow) {
  const auto context = installer_context();
  ASSERT_EQ(context.windows.size(), 1u);
  const auto& window = context.windows[0];
  EXPECT_EQ(window.label, "main");
  EXPECT_EQ(std::pair(window.width, window.height), std::pair(620.0, 440.0));
  EXPECT_TRUE(window.center);
  EXPECT_FALSE(window.resizable);
  EXPECT_FALSE(window.decorations);
  EXPECT_EQ(context.version, (webhost::SemanticVersion{1, 0, 9, "beta.7", ""}));
}

// The page moves, minimises and closes its window through the installer's own commands, and may open
// only web and mail addresses.
TEST(InstallerContext, PageMayQueryButNotChangeItsWindow) {
  const auto permissions = installer_context().permissions;
  EXPECT_EQ(permissions.granted.size(), 95u);
  const std::pair<const char*, bool> cases[] = {
      {"plugin:dialog|open", true},
      {"plugin:event|listen", true},
      {"plugin:app|version", true},
      {"plugin:opener|reveal_item_in_dir", true},
      {"plugin:window|internal_toggle_maximize", true},
      {"plugin:window|start_dragging", false},
      {"plugin:window|minimize", false},
      {"plugin:window|close", false},
      {"plugin:window|set_size", false},
      {"plugin:opener|open_path", false},
      {"plugin:app|app_hide", false},
      {"plugin:shell|execute", false},
  };
  for (const auto& [command, allowed] : cases)
    EXPECT_EQ(permissions.check(command, "main", PageOrigin::own_pages).has_value(), allowed) << command;
  EXPECT_FALSE(permissions.check("plugin:dialog|open", "other", PageOrigin::own_pages));
  EXPECT_FALSE(permissions.check("plugin:dialog|open", "main", PageOrigin::remote));
  EXPECT_TRUE(permissions.opener_allows("https://pellisar.example/news"));
  EXPECT_FALSE(permissions.opener_allows("file:///etc/passwd"));
}

}  // namespace
