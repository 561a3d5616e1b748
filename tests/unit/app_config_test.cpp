#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "main/app_context.hpp"
#include "webhost/config.hpp"

namespace {

TEST(SemanticVersions, ParseOrFail) {
  const auto version = webhost::parse_semantic_version("1.0.9-beta.7");
  ASSERT_TRUE(version);
  EXPECT_EQ(*version, (webhost::SemanticVersion{1, 0, 9, "beta.7", ""}));
  EXPECT_EQ(webhost::parse_semantic_version("10.20.30+build.5").value().build, "build.5");
  for (const auto* bad : {"1.0", "1.0.9-", "01.0.0", "1.x.0", "1.0.0.0", "", "v1.0.0"})
    EXPECT_FALSE(webhost::parse_semantic_version(bad)) << bad;
}

TEST(SecurityPolicy, HashesJoinTheScriptSources) {
  const std::vector<std::string_view> hashes = {"'sha256-a'", "'sha256-b'"};
  // Without a script-src the script sources are those of default-src, and the hashes join them.
  EXPECT_EQ(webhost::policy_with_hashes("default-src 'self' 'unsafe-inline'; img-src data:;", hashes),
            "default-src 'self' 'unsafe-inline'; img-src data:; script-src 'self' 'unsafe-inline' 'sha256-a' "
            "'sha256-b';");
  EXPECT_EQ(webhost::policy_with_hashes("script-src 'self';default-src 'none'", hashes),
            "script-src 'self' 'sha256-a' 'sha256-b'; default-src 'none';");
  EXPECT_EQ(webhost::policy_with_hashes("img-src data:;", hashes), "img-src data:; script-src 'sha256-a' 'sha256-b';");
  EXPECT_EQ(webhost::policy_with_hashes("default-src  'self' ;", {}), "default-src 'self';");
}

TEST(DevelopmentServer, OnlyALocalPlainHttpOriginWithAPort) {
  for (const auto* origin : {"http://localhost:1420", "http://127.0.0.1:5173", "http://[::1]:1420"})
    EXPECT_TRUE(webhost::is_development_server(origin)) << origin;
  for (const auto* origin :
       {"https://localhost:1420", "http://localhost", "http://localhost:", "http://example.org:1420",
        "http://localhost:1420/", "http://localhost:14x0", "localhost:1420", ""})
    EXPECT_FALSE(webhost::is_development_server(origin)) << origin;
}

TEST(DevelopmentServer, ItsPagesAreTheApplicationsOwn) {
  const auto embedded = webhost::own_origin();
  webhost::serve_pages_from("http://localhost:1420");
  EXPECT_EQ(webhost::own_origin(), "http://localhost:1420");
  const auto overlay = webhost::resolve_page_address("index.html?overlay=1", webhost::own_origin());
  EXPECT_TRUE(overlay.own_page);
  EXPECT_EQ(overlay.url, "http://localhost:1420/index.html?overlay=1");
  EXPECT_FALSE(webhost::is_own_page(embedded + "/index.html", webhost::own_origin()));
  webhost::serve_pages_from("");
  EXPECT_EQ(webhost::own_origin(), embedded);
}

class LauncherContext : public ::testing::Test {
 protected:
  webhost::EmbeddedAssets assets;
  webhost::AppConfig context = launcher::build_application_context(assets).value();
};

TEST_F(LauncherContext, DescribesTheLauncherAndItsFramelessMainWindow) {
  EXPECT_EQ(context.product_name, "pellisar-launcher");
  EXPECT_EQ(context.identifier, "com.vindral.pellisar-launcher");
  EXPECT_EQ(context.version, (webhost::SemanticVersion{1, 0, 9, "beta.7", ""}));
  ASSERT_EQ(context.windows.size(), 1u);
  const auto& main = context.windows.front();
  EXPECT_EQ(main.label, "main");
  EXPECT_EQ(main.url, "index.html");
  EXPECT_EQ(main.title, "Pellisar Launcher 1.0.9-beta.7");
  EXPECT_EQ(main.width, 800);
  EXPECT_EQ(main.height, 600);
  EXPECT_FALSE(main.decorations);
  EXPECT_TRUE(main.resizable);
  EXPECT_TRUE(main.visible);
  EXPECT_FALSE(main.x.has_value());
  EXPECT_EQ(context.asset_scope, std::vector<std::string>{"**/*"});
  EXPECT_EQ(context.assets, &assets);
  // A release shows its own embedded pages, never a development server's.
  EXPECT_EQ(context.development_server, "");
}

TEST_F(LauncherContext, PolicyIsOneLineOfEightDirectives) {
  EXPECT_EQ(context.content_security_policy,
            "default-src 'self' 'unsafe-inline' 'unsafe-eval'; img-src 'self' " + webhost::asset_origin() +
                " http://ely.by https: http: data: blob:; media-src 'self' blob: mediastream: data: http: https:; "
                "connect-src 'self' https: http:; font-src 'self' data: https: http:; style-src 'self' "
                "'unsafe-inline' https:; frame-src https: http:; worker-src 'self' blob: https: http:;");
}

TEST_F(LauncherContext, GrantsTheFrameworkCommandsToTheThreeWindows) {
  const auto& granted = context.permissions.granted;
  EXPECT_EQ(granted.size(), 102u);
  EXPECT_TRUE(std::ranges::is_sorted(granted, {}, &webhost::CommandGrant::command));
  std::set<std::string> names;
  for (const auto& grant : granted) {
    names.insert(grant.command);
    EXPECT_EQ(grant.windows, (std::vector<std::string>{"main", "velk-ms-oauth", "qv-overlay"})) << grant.command;
  }
  EXPECT_EQ(names.size(), granted.size()) << "a command is granted twice";
  std::map<std::string, int> per_module;
  for (const auto& name : names) ++per_module[name.substr(7, name.find('|') - 7)];
  EXPECT_EQ(per_module, (std::map<std::string, int>{{"app", 7},
                                                    {"event", 4},
                                                    {"global-shortcut", 3},
                                                    {"image", 5},
                                                    {"menu", 22},
                                                    {"opener", 3},
                                                    {"path", 8},
                                                    {"resources", 1},
                                                    {"tray", 11},
                                                    {"webview", 5},
                                                    {"window", 33}}));
}

}  // namespace
