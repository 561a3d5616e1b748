/*
 * Downloads files to disk through download_to_file and checks that the target is either the
 * complete new file or exactly what was there before. The tests cover a success, answers that fail
 * in different ways and a process that dies halfway. After each one they read the target and list
 * its folder, since a partial file beside the target is the trace an unfinished download would
 * leave. The dying process is a gtest death test, and parent and child have to agree on one target
 * path.
 */
#include "core/api/download_file.hpp"
#include "base/text.hpp"
#include "network.hpp"
#include "platform/digest.hpp"
#include "platform/system.hpp"

namespace {

namespace fs = std::filesystem;
using core::ExpectedDigest;
using platform::DigestKind;
using testing_support::Scenario;

class DownloadToFile : public testing_support::NetworkTest {
 protected:
  // The i / 7 term keeps the bytes from repeating every 256, so a block written at the wrong
  // offset changes the content. Byte 7, for example, is (917 + 1) & 0xFF = 150.
  static std::string sample(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + i / 7) & 0xFF);
    return bytes;
  }

  static std::vector<std::string> folder_entries(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(base::to_text(entry.path().filename()));
    // A directory iterator gives no fixed order, and the callers compare whole lists or pick an
    // entry by its place.
    std::ranges::sort(names);
    return names;
  }
};

TEST_F(DownloadToFile, WholeFileReplacesTheTargetWithProgressOnTheWay) {
  const std::string bytes = sample(300'000);
  const Scenario scenario({{"/runtime.zip", {{"bodyBase64", base::base64_encode(bytes)}}}});
  const fs::path target = home() / "java" / "runtime.zip";
  write(target, "old");
  std::string upper_digest = platform::digest_hex(DigestKind::sha256, bytes);
  for (char& c : upper_digest) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));

  std::vector<std::pair<std::uint64_t, std::uint64_t>> progress;
  const auto done = core::download_to_file(
      scenario.url("/runtime.zip"), target, ExpectedDigest{DigestKind::sha256, upper_digest},
      [&](std::uint64_t downloaded, std::uint64_t total) { progress.emplace_back(downloaded, total); });
  ASSERT_TRUE(done) << done.error().display();
  EXPECT_EQ(read(target), bytes);
  EXPECT_EQ(folder_entries(target.parent_path()), std::vector<std::string>{"runtime.zip"});
  ASSERT_FALSE(progress.empty());
  EXPECT_EQ(progress.back(), std::make_pair(std::uint64_t(bytes.size()), std::uint64_t(bytes.size())));
  // Pairs compare by the downloaded count first, so this allows equal neighbours but no step back.
  EXPECT_TRUE(std::ranges::is_sorted(progress));
}

// One row of the failure table. The path serves as the route and, without its slash, as the name
// of the folder the row downloads into.
struct Failure {
  std::string path;
  base::Json answer;
  std::string error;  // the display text, or its start for Request errors
};

TEST_F(DownloadToFile, FailuresLeaveNothingButWhatWasThere) {
  const std::string bytes = sample(100'000);
  const std::string body = base::base64_encode(bytes);
  const ExpectedDigest digest{DigestKind::sha1, platform::digest_hex(DigestKind::sha1, bytes)};
  const std::vector<Failure> failures = {
      {"/corrupt", {{"bodyBase64", body}, {"fault", "corrupt"}}, "Custom: Неверный хэш для "},
      {"/cut", {{"bodyBase64", body}, {"fault", "cut"}}, "Request error: request or response body error"},
      {"/missing", {{"status", 404}, {"body", "not found"}}, "Custom: File not found"},
      {"/down",
       {{"status", 503}, {"body", "later"}},
       "Request error: HTTP status server error (503 Service Unavailable)"},
  };
  Scenario::Routes routes;
  for (const auto& failure : failures) routes[failure.path] = failure.answer;
  const Scenario scenario(routes);

  for (const bool target_existed : {true, false}) {
    for (const auto& failure : failures) {
      // The leading slash has to go: joining home() with an absolute path such as /cut would drop
      // home() on Linux. The row /cut uses cut/existing and then cut/new, so no round sees
      // another's files.
      const fs::path folder = home() / failure.path.substr(1) / (target_existed ? "existing" : "new");
      const fs::path target = folder / "pack.mrpack";
      if (target_existed) write(target, "old");
      // The folder must exist even where the target does not, because folder_entries throws on a
      // missing one.
      fs::create_directories(folder);

      const auto done = core::download_to_file(scenario.url(failure.path), target, digest);
      ASSERT_FALSE(done) << failure.path;
      EXPECT_TRUE(done.error().display().starts_with(failure.error)) << done.error().display();
      EXPECT_EQ(folder_entries(folder),
                target_existed ? std::vector<std::string>{"pack.mrpack"} : std::vector<std::string>{})
          << failure.path;
      if (target_existed) {
        EXPECT_EQ(read(target), "old") << failure.path;
      }
    }
  }
}

// The path is decided once and handed to the dying child through the environment, as a death test may
// run its child as a fresh start of this program that knows nothing of the parent's folders.
fs::path shared_target(const fs::path& proposal) {
  constexpr auto name = "PELLISAR_TEST_KILLED_DOWNLOAD";
  if (const auto chosen = platform::environment(name)) return base::to_path(*chosen);
  testing_support::set_environment(name, base::to_text(proposal));
  return proposal;
}

TEST_F(DownloadToFile, ProcessKilledMidwayLeavesTheTargetAsItWas) {
  // In this style the child starts the program afresh and runs the test from its top, so it
  // creates a scenario of its own and writes "old" once more before it reaches the download.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::string bytes = sample(200'000);
  const Scenario scenario({{"/update.exe", {{"bodyBase64", base::base64_encode(bytes)}, {"fault", "stall"}}}});
  const fs::path target = shared_target(home() / "updates" / "update.exe");
  write(target, "old");

  // Code 3 tells the exit inside the progress callback from other endings. A download that
  // returned would not end the child, and the check would fail.
  EXPECT_EXIT(
      {
        (void)core::download_to_file(scenario.url("/update.exe"), target, std::nullopt,
                                     [](std::uint64_t downloaded, std::uint64_t) {
                                       if (downloaded > 0) std::_Exit(3);  // as abrupt as a kill: no cleanup runs
                                     });
      },
      ::testing::ExitedWithCode(3), "");

  EXPECT_EQ(read(target), "old");
  const auto entries = folder_entries(target.parent_path());
  // The target's name is a prefix of the partial file's name and sorts before it, so entry 1 is
  // the partial file that the dead child could not remove.
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_TRUE(entries[1].starts_with("update.exe.part-")) << entries[1];
}

}  // namespace
