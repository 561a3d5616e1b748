#include <gtest/gtest.h>

#include <fstream>

#include "base/paths.hpp"
#include "base/text.hpp"
#include "page_support.hpp"
#include "support.hpp"
#include "webhost/view_rules.hpp"

namespace {

using testing_support::brotli;

// A browser view that maps our schemes onto hosts of its own asks the host about every request there.
class ViewRequests : public testing_support::TempHome {
 protected:
  void SetUp() override {
    TempHome::SetUp();
    body = brotli("<!doctype html><p>start</p>");
    files = {{"/index.html", body}};
    assets = {files, script_hashes, {}};
    config.assets = &assets;
    config.content_security_policy = "default-src 'self';";
    config.asset_scope = {"**/*"};
    // Cyrillic and blanks are the normal case in a user's folders.
    picture = home() / base::to_path("мои картинки") / "скин 1.png";
    std::filesystem::create_directories(picture.parent_path());
    std::ofstream(picture) << "png";
  }

  static bool readable_by_our_pages(const webhost::WebResponse& answer) {
    const auto block = webhost::header_block(answer);
    return block.find("Access-Control-Allow-Origin: " + webhost::own_origin() + "\r\n") != std::string::npos &&
           block.find("Vary: Origin") != std::string::npos;
  }

  std::string asset_url(const std::filesystem::path& path) const {
    return webhost::asset_base() + base::percent_encode(base::to_text(path));
  }

  static constexpr std::string_view script_hashes[] = {"'sha256-one'"};
  std::string body;
  std::vector<webhost::EmbeddedFile> files;
  webhost::EmbeddedAssets assets;
  webhost::AppConfig config;
  std::filesystem::path picture;
};

TEST_F(ViewRequests, PagesComeFromTheEmbeddedFilesWithTheirPolicy) {
  for (const auto* path : {"/index.html", "/", "/index.html?overlay=1", "/no/such/page"}) {
    const auto answer = webhost::answer_request(config, webhost::own_origin() + path, false);
    ASSERT_TRUE(answer) << path;
    EXPECT_EQ(answer->status, 200) << path;
    EXPECT_EQ(answer->body, "<!doctype html><p>start</p>") << path;
    EXPECT_NE(webhost::header_block(*answer).find("Content-Security-Policy: default-src 'self'; script-src 'self' "
                                                  "'sha256-one';"),
              std::string::npos)
        << webhost::header_block(*answer);
  }
}

TEST_F(ViewRequests, LocalFilesOnlyForOurPagesAndOnlyWhatExists) {
  const auto served = webhost::answer_request(config, asset_url(picture), true);
  ASSERT_TRUE(served);
  EXPECT_EQ(served->status, 200);
  EXPECT_EQ(served->file, picture);

  struct Case {
    std::string url;
    bool from_own_page;
    int status;
  };
  const Case refused[] = {
      {asset_url(picture), false, 403},  // a remote page, in any window
      // A frame of another origin inside our page does not know the run's key.
      {webhost::asset_origin() + "/" + base::percent_encode(base::to_text(picture)), true, 403},
      {webhost::asset_origin() + "/0000/" + base::percent_encode(base::to_text(picture)), true, 403},
      {asset_url(picture.parent_path() / "missing.png"), true, 404},
      {asset_url(picture.parent_path()), true, 404},  // a folder is no file
      {webhost::asset_base() + base::percent_encode("relative/скин 1.png"), true, 404},
      {asset_url(picture) + "%00", true, 404},
  };
  EXPECT_TRUE(readable_by_our_pages(*served));
  for (const auto& [url, own, status] : refused) {
    const auto answer = webhost::answer_request(config, url, own);
    ASSERT_TRUE(answer) << url;
    EXPECT_EQ(answer->status, status) << url;
    EXPECT_TRUE(answer->file.empty()) << url;
    // The page that asked learns of the refusal instead of a failed cross-origin read.
    EXPECT_TRUE(readable_by_our_pages(*answer)) << url;
  }

  config.asset_scope = {"/nowhere/*"};
  EXPECT_EQ(webhost::answer_request(config, asset_url(picture), true)->status, 404);
}

TEST_F(ViewRequests, OtherAddressesAreLeftToTheView) {
  for (const auto& url : {std::string("https://example.invalid/"), webhost::own_origin() + ".example.invalid/x",
                          webhost::asset_origin() + "s.example.invalid/"})
    EXPECT_FALSE(webhost::answer_request(config, url, true)) << url;
}

TEST_F(ViewRequests, ADevelopmentServerAnswersItsOwnRequests) {
  const auto embedded = webhost::own_origin();
  webhost::serve_pages_from("http://localhost:1420");
  EXPECT_FALSE(webhost::answer_request(config, "http://localhost:1420/index.html", true));
  EXPECT_EQ(webhost::answered_origins(), (std::vector<std::string>{embedded, webhost::asset_origin()}));
  // Its pages still read local pictures, as pages of their own origin.
  const auto served = webhost::answer_request(config, asset_url(picture), true);
  webhost::serve_pages_from("");
  ASSERT_TRUE(served);
  EXPECT_EQ(served->status, 200);
  EXPECT_NE(webhost::header_block(*served).find("Access-Control-Allow-Origin: http://localhost:1420"),
            std::string::npos);
}

TEST(ViewMessages, OnlyTheSealedTopFrameOfOurPagesIsHeard) {
  const std::string page = webhost::own_origin() + "/index.html";
  struct Case {
    std::string source;
    bool top_frame;
    std::string message;
    bool heard;
  };
  const Case cases[] = {
      {page, true, "s3cret{}", true},
      {webhost::own_origin() + "/index.html?overlay=1", true, "s3cret{}", true},
      {page, false, "s3cret{}", false},
      {page, true, "{}", false},
      {page, true, "s3cre{}", false},
      {"https://example.invalid/", true, "s3cret{}", false},
      {webhost::own_origin() + ".example.invalid/", true, "s3cret{}", false},
  };
  for (const auto& [source, top, message, heard] : cases) {
    const auto text = webhost::accepted_message(source, top, message, "s3cret");
    EXPECT_EQ(text.has_value(), heard) << source << " " << message;
    if (text) {
      EXPECT_EQ(*text, "{}");
    }
  }
}

TEST(ViewNavigation, EachWindowKeepsToItsSide) {
  using webhost::Navigation;
  const std::string page = webhost::own_origin() + "/index.html";
  EXPECT_EQ(webhost::top_frame_navigation(page, true), Navigation::allow);
  EXPECT_EQ(webhost::top_frame_navigation("https://example.invalid/", true), Navigation::refuse);
  EXPECT_EQ(webhost::top_frame_navigation("https://login.example.invalid/", false), Navigation::allow);
  EXPECT_EQ(webhost::top_frame_navigation(page, false), Navigation::refuse);
  EXPECT_EQ(webhost::top_frame_navigation("about:blank", true), Navigation::allow);
}

TEST(ViewPermissions, MediaAndClipboardForOurPagesOnly) {
  using webhost::PagePermission;
  for (const auto permission : {PagePermission::microphone, PagePermission::camera, PagePermission::clipboard_read}) {
    EXPECT_TRUE(webhost::permission_allowed(permission, true));
    EXPECT_FALSE(webhost::permission_allowed(permission, false));
  }
  for (const auto permission : {PagePermission::notifications, PagePermission::geolocation, PagePermission::other})
    EXPECT_FALSE(webhost::permission_allowed(permission, true));
}

}  // namespace
