#include <fmt/format.h>
#include <gtest/gtest.h>

#include "main/app_context.hpp"
#include "webhost/permissions.hpp"

namespace {

using webhost::PageOrigin;

const webhost::Permissions& launcher_permissions() {
  static const webhost::EmbeddedAssets assets;
  static const auto context = launcher::build_application_context(assets).value();
  return context.permissions;
}

TEST(Permissions, FrameworkCommandsNeedAGrantForTheWindowAndOurOwnPages) {
  struct Case {
    std::string_view command;
    std::string_view window;
    PageOrigin origin;
    bool allowed;
  };
  const Case cases[] = {
      {"plugin:window|set_size", "qv-overlay", PageOrigin::own_pages, true},
      {"plugin:window|set_position", "qv-overlay", PageOrigin::own_pages, true},
      {"plugin:window|set_always_on_top", "qv-overlay", PageOrigin::own_pages, false},
      {"plugin:webview|create_webview_window", "main", PageOrigin::own_pages, true},
      {"plugin:global-shortcut|register", "main", PageOrigin::own_pages, true},
      {"plugin:global-shortcut|unregister_all", "main", PageOrigin::own_pages, false},
      {"plugin:global-shortcut|unregister_all", "qv-overlay", PageOrigin::own_pages, false},
      {"plugin:opener|open_url", "velk-ms-oauth", PageOrigin::own_pages, true},
      // The sign-in page comes from the web: nothing at all.
      {"plugin:event|listen", "velk-ms-oauth", PageOrigin::remote, false},
      {"plugin:opener|open_url", "main", PageOrigin::remote, false},
      // A window of another label is refused every framework command.
      {"plugin:event|emit", "settings", PageOrigin::own_pages, false},
      {"plugin:window|show", "main-2", PageOrigin::own_pages, false},
      {"plugin:window|minimize", "main", PageOrigin::own_pages, false},
      {"plugin:window|start_dragging", "main", PageOrigin::own_pages, false},
      {"plugin:window|show ", "main", PageOrigin::own_pages, false},
  };
  for (const auto& [command, window, origin, allowed] : cases) {
    const auto checked = launcher_permissions().check(command, window, origin);
    EXPECT_EQ(checked.has_value(), allowed) << command << " from " << window;
    if (!checked) {
      EXPECT_EQ(checked.error().display(), fmt::format("Command {} not allowed by ACL", command));
    }
  }
}

TEST(Permissions, OpenerOpensOnlyWebMailAndPhoneAddresses) {
  for (const auto* url :
       {"https://pellisar.example/news", "http://127.0.0.1:8080/", "mailto:help@pellisar.example", "tel:+74950000000"})
    EXPECT_TRUE(launcher_permissions().opener_allows(url)) << url;
  for (const auto* url : {"file:///etc/passwd", "javascript:alert(1)", "ftp://example.org/", "HTTPS://example.org",
                          "steam://run/1", "", "https:"})
    EXPECT_FALSE(launcher_permissions().opener_allows(url)) << url;
}

TEST(Globs, MatchTheWholeText) {
  const std::tuple<std::string_view, std::string_view, bool> cases[] = {
      {"main", "main", true},
      {"main", "main2", false},
      {"qv-*", "qv-overlay", true},
      {"*", "", true},
      {"**/*", "/home/u/a.png", true},
      {"**/*", "a.png", false},
      {"a?c", "abc", true},
      {"a?c", "ac", false},
      {"*.png", "x.png.jpg", false},
      {"*a*b", "xxaxxb", true},
      {"", "", true},
      {"", "x", false},
  };
  for (const auto& [pattern, text, matches] : cases)
    EXPECT_EQ(webhost::glob_match(pattern, text), matches) << pattern << " ~ " << text;
}

}  // namespace
