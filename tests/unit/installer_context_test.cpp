#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "lib/app_context.hpp"
#include "page_support.hpp"
#include "webhost/view_rules.hpp"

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
  EXPECT_EQ(context.run_failure, "error while running installer");
}

#ifdef INSTALLER_ICONS_DIR
// The pixels of a PNG as the icon script writes them: 8-bit RGBA, rows without a filter.
std::vector<unsigned char> png_pixels(const std::filesystem::path& file, unsigned side) {
  std::ifstream in(file, std::ios::binary);
  const std::string png{std::istreambuf_iterator<char>(in), {}};
  std::string packed;
  for (std::size_t at = 8; at + 8 <= png.size();) {
    std::size_t length = 0;
    for (std::size_t i = 0; i < 4; ++i) length = length << 8 | static_cast<unsigned char>(png[at + i]);
    if (png.compare(at + 4, 4, "IDAT") == 0) packed += png.substr(at + 8, length);
    at += 12 + length;
  }
  std::vector<unsigned char> rows((side * 4 + 1) * side);
  uLongf size = rows.size();
  EXPECT_EQ(uncompress(rows.data(), &size, reinterpret_cast<const Bytef*>(packed.data()), packed.size()), Z_OK);
  std::vector<unsigned char> pixels;
  for (unsigned row = 0; row < side; ++row) {
    const auto start = rows.begin() + row * (side * 4 + 1);
    EXPECT_EQ(*start, 0) << "row " << row << " has a filter";
    pixels.insert(pixels.end(), start + 1, start + 1 + side * 4);
  }
  return pixels;
}
#endif

// The window's icon is the 32x32 image of the program's own icon, its rounded corners see-through.
TEST(InstallerContext, TheWindowIconIsTheProgramIconsThirtyTwoSquareImage) {
  const auto icon = installer_context().window_icon;
  ASSERT_EQ(icon.size(), 32u * 32u * 4u);
  EXPECT_EQ(icon[3], 0) << "the top left corner";
  EXPECT_EQ(icon[(16 * 32 + 16) * 4 + 3], 255) << "the middle";
#ifdef INSTALLER_ICONS_DIR
  EXPECT_EQ(std::vector<unsigned char>(icon.begin(), icon.end()),
            png_pixels(std::filesystem::path(INSTALLER_ICONS_DIR) / "32x32.png", 32));
#endif
}

// The page moves, minimises and closes its window through the installer's own commands, and may open
// only web and mail addresses.
TEST(InstallerContext, PageMayQueryButNotChangeItsWindow) {
  const auto permissions = installer_context().permissions;
  // 95 commands; the folder picker's is granted twice, by the dialog's default set and on its own.
  EXPECT_EQ(permissions.granted.size(), 96u);
  std::set<std::string> commands;
  for (const auto& grant : permissions.granted) commands.insert(grant.command);
  EXPECT_EQ(commands.size(), 95u);
  const std::pair<const char*, bool> cases[] = {
      // What the page and the plugins' page scripts call.
      {"plugin:dialog|open", true},
      {"plugin:dialog|message", true},
      {"plugin:dialog|confirm", true},
      {"plugin:opener|open_url", true},
      {"plugin:event|listen", true},
      {"plugin:event|unlisten", true},
      // Queries of the window and the application.
      {"plugin:window|is_maximized", true},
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
  for (const auto& [command, allowed] : cases) {
    const auto checked = permissions.check(command, "main", PageOrigin::own_pages);
    EXPECT_EQ(checked.has_value(), allowed) << command;
    if (!checked) {
      EXPECT_EQ(checked.error().display(), fmt::format("Command {} not allowed by ACL", command));
    }
  }
  for (const auto& [window, origin] :
       {std::pair("other", PageOrigin::own_pages), std::pair("main", PageOrigin::remote)})
    EXPECT_EQ(permissions.check("plugin:dialog|open", window, origin).error().display(),
              "Command plugin:dialog|open not allowed by ACL");
  EXPECT_TRUE(permissions.opener_allows("https://pellisar.example/news"));
  EXPECT_FALSE(permissions.opener_allows("file:///etc/passwd"));
}

// The page build writes three files and the page routes nothing: any other path finds no file,
// where the launcher's pages would be answered with their start page.
TEST(InstallerContext, ServesOnlyTheFilesOfThePageBuild) {
  const std::string page = testing_support::brotli("<!doctype html><div id=app></div>");
  const std::string script = testing_support::brotli("console.log('installer');");
  const webhost::EmbeddedFile files[] = {{"/assets/index-1a2b.js", script}, {"/index.html", page}};
  const webhost::EmbeddedAssets assets{files, {}, {}};
  const auto context = installer::build_application_context(assets);
  ASSERT_TRUE(context);
  const std::pair<std::string_view, int> cases[] = {
      {"/index.html", 200}, {"/assets/index-1a2b.js", 200}, {"/index.html?x=1", 200}, {"/no/such/page", 404},
      {"/index", 404},      {"/assets/other.js", 404},
  };
  for (const auto& [path, status] : cases) {
    const auto answer = webhost::answer_request(*context, webhost::own_origin() + std::string(path), true);
    ASSERT_TRUE(answer) << path;
    EXPECT_EQ(answer->status, status) << path;
  }
}

}  // namespace
