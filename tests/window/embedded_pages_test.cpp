// The page embedder's output, compiled in, against the files it was made from.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "base/files.hpp"
#include "base/text.hpp"
#include "embed_fixture.hpp"
#include "platform/digest.hpp"
#include "window_test_pages.hpp"

namespace {

namespace fs = std::filesystem;

// Builds the form that a content security policy uses for a script source, quotes included: the
// raw digest in base64, not in hex.
std::string hash_source(std::string_view bytes) {
  return "'sha256-" + base::base64_encode(platform::digest_raw(platform::DigestKind::sha256, bytes)) + "'";
}

// Checks both directions: each file on disk must be found under its key with the same bytes, and
// the equal count then leaves no room for an embedded file that the folder lacks.
void expect_same_files(const webhost::EmbeddedAssets& assets, const fs::path& folder) {
  std::size_t count = 0;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    ++count;
    const auto key = "/" + fs::relative(entry.path(), folder).generic_string();
    const auto* file = assets.find(key);
    ASSERT_NE(file, nullptr) << key;
    // Bytes that don't decompress become a text that differs from the file, so the check fails
    // with the key instead of throwing.
    EXPECT_EQ(webhost::decompress(*file).value_or("<damaged>"), base::read_file(entry.path()).value()) << key;
  }
  EXPECT_EQ(assets.files.size(), count);
  EXPECT_TRUE(std::ranges::is_sorted(assets.files, {}, &webhost::EmbeddedFile::path));
}

TEST(EmbeddedPages, HoldEveryFileOfTheFolderAsItsBytes) {
  expect_same_files(embedded::window_test_pages(), TEST_PAGES_DIR);
  expect_same_files(embedded::embed_fixture(), EMBED_FIXTURE_DIR);
}

TEST(EmbeddedPages, HashEveryScriptFileAndEveryInlineScript) {
  const auto& assets = embedded::embed_fixture();
  const fs::path folder = EMBED_FIXTURE_DIR;
  ASSERT_EQ(assets.script_hashes.size(), 1u) << "only scripts are hashed";
  EXPECT_EQ(assets.script_hashes[0], hash_source(base::read_file(folder / "nested/module.mjs").value()));
  // The 8 characters up to the dash, 44 of base64 for 32 digest bytes, and the closing quote make
  // 53.
  EXPECT_EQ(assets.script_hashes[0].size(), 53u);

  ASSERT_EQ(assets.page_hashes.size(), 1u);
  EXPECT_EQ(assets.page_hashes[0].page, "/page.html");
  const std::vector<std::string_view> inline_hashes(assets.page_hashes[0].hashes.begin(),
                                                    assets.page_hashes[0].hashes.end());
  // The order counts: hashes are expected in the order first, then second.
  EXPECT_EQ(inline_hashes,
            (std::vector<std::string_view>{hash_source("window.first = 1;"), hash_source("window.second = 2;")}));
}

TEST(EmbeddedPages, TheTestPageHasNoInlineScript) {
  const auto& assets = embedded::window_test_pages();
  // Equal sizes mean that the page adds no hash of its own to those of the script files.
  EXPECT_EQ(assets.hashes_for("/index.html").size(), assets.script_hashes.size());
  // The query must not take part in the lookup.
  EXPECT_EQ(assets.lookup("/index.html?overlay=1")->path, "/index.html");
}

}  // namespace
