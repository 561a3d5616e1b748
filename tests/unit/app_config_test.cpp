/*
 * Checks the configuration the launcher starts with, the helpers that shape it, and the icon files
 * it is bundled with. The first tests call the version, policy and page address functions
 * directly. The LauncherContext tests each build the real configuration anew and compare it with
 * literal values, so a deliberate change to a window, the policy or a grant has to be made here
 * too. The icon test is compiled only where LAUNCHER_ICONS_DIR is defined, and walks the image
 * containers byte by byte with the small readers above it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string_view>

#include "main/app_context.hpp"
#include "webhost/config.hpp"

namespace {

TEST(SemanticVersions, ParseOrFail) {
  const auto version = webhost::parse_semantic_version("1.0.9-beta.7");
  ASSERT_TRUE(version);
  // What follows the hyphen is kept whole as the pre-release part, dots included; the build part
  // after a plus stays empty here.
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
  // An existing script-src takes the hashes itself, and default-src is left alone even when it
  // comes second.
  EXPECT_EQ(webhost::policy_with_hashes("script-src 'self';default-src 'none'", hashes),
            "script-src 'self' 'sha256-a' 'sha256-b'; default-src 'none';");
  // With neither directive to extend, a script-src made of the hashes alone is added at the end.
  EXPECT_EQ(webhost::policy_with_hashes("img-src data:;", hashes), "img-src data:; script-src 'sha256-a' 'sha256-b';");
  // Without hashes no script-src is added; only the spacing is tidied.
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
  // This setting outlives the call and would reach later tests in the same process, so the test
  // ends by setting the empty text, which brings the embedded origin back. The checks between are
  // EXPECTs, which do not return early and skip that step.
  webhost::serve_pages_from("http://localhost:1420");
  EXPECT_EQ(webhost::own_origin(), "http://localhost:1420");
  const auto overlay = webhost::resolve_page_address("index.html?overlay=1", webhost::own_origin());
  EXPECT_TRUE(overlay.own_page);
  EXPECT_EQ(overlay.url, "http://localhost:1420/index.html?overlay=1");
  // While a development server is set, the embedded pages no longer count as the application's
  // own.
  EXPECT_FALSE(webhost::is_own_page(embedded + "/index.html", webhost::own_origin()));
  webhost::serve_pages_from("");
  EXPECT_EQ(webhost::own_origin(), embedded);
}

class LauncherContext : public ::testing::Test {
 protected:
  // Declared before context, whose initializer takes it: members are built in this order, and the
  // configuration keeps a pointer to this object.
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
  // The sum of the per-module counts below: 7 + 4 + 3 + 5 + 22 + 3 + 8 + 1 + 11 + 5 + 33 = 102. A
  // new grant changes both places.
  EXPECT_EQ(granted.size(), 102u);
  EXPECT_TRUE(std::ranges::is_sorted(granted, {}, &webhost::CommandGrant::command));
  std::set<std::string> names;
  for (const auto& grant : granted) {
    names.insert(grant.command);
    // Compared as a list, so the order of the windows counts as well as their names.
    EXPECT_EQ(grant.windows, (std::vector<std::string>{"main", "velk-ms-oauth", "qv-overlay"})) << grant.command;
  }
  EXPECT_EQ(names.size(), granted.size()) << "a command is granted twice";
  std::map<std::string, int> per_module;
  // The module's name stands between a seven-character prefix and the bar, so the length is the
  // bar's position less 7.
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

TEST_F(LauncherContext, TheWindowIconIsThirtyTwoSquareOpaquePixelsOfTheLogo) {
  // Four bytes a pixel, 4096 in all, with the opacity in the fourth; the loop below steps by whole
  // pixels.
  ASSERT_EQ(context.window_icon.size(), 32u * 32u * 4u);
  std::set<std::vector<unsigned char>> colours;
  for (std::size_t at = 0; at < context.window_icon.size(); at += 4) {
    EXPECT_EQ(context.window_icon[at + 3], 255) << "pixel " << at / 4;
    colours.insert({context.window_icon.begin() + at, context.window_icon.begin() + at + 3});
  }
  // The cube's white faces over the plate's gradient, not one flat colour.
  EXPECT_GT(colours.size(), 50u);
}

#ifdef LAUNCHER_ICONS_DIR
std::string read_file(const std::filesystem::path& path) {
  // A file that cannot be opened reads as an empty text, which then fails the size checks or gives
  // {0, 0} from png_size.
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

unsigned big_endian(std::string_view bytes, std::size_t at) {
  unsigned out = 0;
  // The cast keeps a byte above 0x7f from being sign-extended where char is signed, which would
  // set the higher bits. The bytes 00 00 01 00 give 256. Nothing here checks the range: the caller
  // makes sure that four bytes follow at.
  for (std::size_t i = 0; i < 4; ++i) out = out << 8 | static_cast<unsigned char>(bytes[at + i]);
  return out;
}

unsigned little_endian(std::string_view bytes, std::size_t at, std::size_t count) {
  unsigned out = 0;
  // Runs from the last byte to the first, so that the first ends up lowest: 20 00 in hex gives 32.
  // A count above 4 would shift bytes out of a 32-bit result.
  for (std::size_t i = count; i-- > 0;) out = out << 8 | static_cast<unsigned char>(bytes[at + i]);
  return out;
}

std::pair<unsigned, unsigned> png_size(std::string_view png) {
  // Eight bytes of signature, four of chunk length and four of chunk name come before the width at
  // 16 and the height at 20, hence at least 24 bytes. Anything else gives {0, 0}, which matches no
  // size expected below.
  if (png.size() < 24 || !png.starts_with("\x89PNG\r\n\x1a\n") || png.substr(12, 4) != "IHDR") return {0, 0};
  return {big_endian(png, 16), big_endian(png, 20)};
}

TEST(LauncherIcons, TheBundleSetAndTheExecutablesImages) {
  const std::filesystem::path folder = LAUNCHER_ICONS_DIR;
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename().string());
  // The whole folder is compared, so an extra file fails as a missing one does.
  EXPECT_EQ(names, (std::set<std::string>{"32x32.png", "128x128.png", "128x128@2x.png", "icon.icns", "icon.ico"}));
  EXPECT_EQ(png_size(read_file(folder / "32x32.png")), std::pair(32u, 32u));
  EXPECT_EQ(png_size(read_file(folder / "128x128.png")), std::pair(128u, 128u));
  EXPECT_EQ(png_size(read_file(folder / "128x128@2x.png")), std::pair(256u, 256u));

  // The .ico: a directory of entries, each naming its image's place in the file.
  const auto ico = read_file(folder / "icon.ico");
  ASSERT_GE(ico.size(), 6u);
  const unsigned count = little_endian(ico, 4, 2);
  // Six bytes of header, then 16 for each entry: two entries need 38 bytes. This has to hold
  // before the loop reads the entries' length and offset fields.
  ASSERT_GE(ico.size(), 6 + 16 * count);
  std::vector<std::pair<unsigned, unsigned>> ico_sizes;
  for (unsigned i = 0; i < count; ++i) {
    const unsigned length = little_endian(ico, 6 + 16 * i + 8, 4), offset = little_endian(ico, 6 + 16 * i + 12, 4);
    // Widened before adding, so that a large offset and length cannot wrap around in 32 bits and
    // pass. It must be an ASSERT, as substr throws when the offset lies past the end.
    ASSERT_LE(std::size_t{offset} + length, ico.size());
    ico_sizes.push_back(png_size(std::string_view(ico).substr(offset, length)));
  }
  EXPECT_EQ(ico_sizes, (std::vector<std::pair<unsigned, unsigned>>{{32, 32}, {128, 128}}));

  // The .icns: its length, then typed entries that fill it exactly.
  const auto icns = read_file(folder / "icon.icns");
  ASSERT_GE(icns.size(), 8u);
  EXPECT_EQ(icns.substr(0, 4), "icns");
  EXPECT_EQ(big_endian(icns, 4), icns.size());
  std::map<std::string, std::pair<unsigned, unsigned>> icns_sizes;
  std::size_t at = 8;
  while (at + 8 <= icns.size()) {
    const auto length = big_endian(icns, at + 4);
    // An entry's length counts its own 8-byte header. A smaller one would make length - 8 wrap
    // around below, and a zero would keep the loop in place for ever.
    ASSERT_GE(length, 8u);
    ASSERT_LE(at + length, icns.size());
    icns_sizes[icns.substr(at, 4)] = png_size(std::string_view(icns).substr(at + 8, length - 8));
    at += length;
  }
  // The loop stops when fewer than 8 bytes are left, so this catches a short tail that belongs to
  // no entry.
  EXPECT_EQ(at, icns.size());
  EXPECT_EQ(icns_sizes, (std::map<std::string, std::pair<unsigned, unsigned>>{
                            {"icp5", {32, 32}}, {"ic07", {128, 128}}, {"ic13", {256, 256}}}));
}
#endif

}  // namespace
