#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "page_support.hpp"
#include "webhost/assets.hpp"

namespace {

using testing_support::brotli;

// A page build in miniature, its keys sorted as the generated table keeps them.
class PageAssets : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const auto& [key, text] : contents) bodies.push_back(brotli(text));
    for (std::size_t i = 0; i < contents.size(); ++i) files.push_back({contents[i].first, bodies[i]});
    assets = {files, script_hashes, page_hashes};
  }

  std::string served(std::string_view request) {
    const auto* file = assets.lookup(request);
    return file ? std::string(file->path) : "<none>";
  }

  const std::vector<std::pair<std::string_view, std::string_view>> contents = {
      {"/assets/index-1a2b.js", "console.log('main');"},
      {"/index.html", "<!doctype html><div id=app></div>"},
      {"/news.html", "<p>news</p>"},
      {"/settings/index.html", "<p>settings</p>"},
  };
  static constexpr std::string_view script_hashes[] = {"'sha256-one'", "'sha256-two'"};
  static constexpr std::string_view news_inline[] = {"'sha256-inline'"};
  static constexpr webhost::PageHashes page_hashes[] = {{"/index.html", {}}, {"/news.html", news_inline}};
  std::vector<std::string> bodies;
  std::vector<webhost::EmbeddedFile> files;
  webhost::EmbeddedAssets assets;
};

TEST_F(PageAssets, RequestPathsFindTheirFile) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"/index.html", "/index.html"},
      {"", "/index.html"},
      {"/", "/index.html"},
      {"/index.html?overlay=1", "/index.html"},  // the overlay window's address
      {"/?overlay=1#top", "/index.html"},
      {"/assets/index-1a2b.js", "/assets/index-1a2b.js"},
      {"assets/index-1a2b.js", "/assets/index-1a2b.js"},
      {"/news", "/news.html"},
      {"/settings", "/settings/index.html"},
      {"/settings/", "/settings/index.html"},
      {"/no/such/page", "/index.html"},
      {"/Index.html", "/index.html"},  // keys match exactly, so this falls back to the start page
  };
  for (const auto& [request, key] : cases) EXPECT_EQ(served(request), key) << request;
}

TEST_F(PageAssets, FilesComeBackAsTheirExactBytes) {
  for (const auto& [key, text] : contents) {
    const auto bytes = webhost::decompress(*assets.find(key));
    ASSERT_TRUE(bytes) << key;
    EXPECT_EQ(*bytes, text);
  }
  const std::string big(3 << 20, 'x');  // larger than one decoding chunk
  const auto compressed = brotli(big);
  EXPECT_EQ(webhost::decompress({"/big.js", compressed}).value_or(""), big);
}

TEST_F(PageAssets, DamagedBytesAreAnErrorNotAPage) {
  auto damaged = bodies[1];
  damaged.resize(damaged.size() / 2);
  EXPECT_FALSE(webhost::decompress({"/index.html", damaged}));
  EXPECT_FALSE(webhost::decompress({"/index.html", "not brotli at all"}));
}

TEST_F(PageAssets, APageCarriesTheGlobalHashesAndItsOwn) {
  using Hashes = std::vector<std::string_view>;
  EXPECT_EQ(assets.hashes_for("/index.html"), (Hashes{"'sha256-one'", "'sha256-two'"}));
  EXPECT_EQ(assets.hashes_for("/news.html"), (Hashes{"'sha256-one'", "'sha256-two'", "'sha256-inline'"}));
}

TEST(PageContentTypes, FollowTheExtension) {
  EXPECT_EQ(webhost::content_type("/index.html"), "text/html; charset=utf-8");
  EXPECT_EQ(webhost::content_type("/assets/index-1a2b.js"), "text/javascript; charset=utf-8");
  EXPECT_EQ(webhost::content_type("/LOGO.SVG"), "image/svg+xml");
  EXPECT_EQ(webhost::content_type("/fonts/inter.woff2"), "font/woff2");
  EXPECT_EQ(webhost::content_type("/README"), "application/octet-stream");
}

}  // namespace
