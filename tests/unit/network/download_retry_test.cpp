/*
 * Fetches bodies into memory through download_with_retry and checks which failures are asked
 * again, how often and after what pause. The doubles log each request with its time in
 * milliseconds, so the tests read the number of attempts from the size of the log and the pauses
 * from the gaps between entries. A failed request gets up to three attempts with a pause between
 * them, a wrong digest gets three without one, and a missing file or a broken body ends at the
 * first.
 */
#include "base/text.hpp"
#include "core/api/download.hpp"
#include "network.hpp"
#include "platform/digest.hpp"

namespace {

using testing_support::LoggedRequest;
using testing_support::Scenario;

class DownloadWithRetry : public testing_support::NetworkTest {
 protected:
  static std::string sha1(std::string_view bytes) { return platform::digest_hex(platform::DigestKind::sha1, bytes); }

  // A log of n requests gives n - 1 gaps, and an empty or single-entry log gives none. Callers
  // check the log's size first, as a loop over no gaps would check nothing.
  static std::vector<double> gaps(const std::vector<LoggedRequest>& log) {
    std::vector<double> between;
    for (std::size_t i = 1; i < log.size(); ++i) between.push_back(log[i].time - log[i - 1].time);
    return between;
  }
};

// A 403 counts as a missing file just as a 404 does.
TEST_F(DownloadWithRetry, MissingFileEndsAtTheFirstRequest) {
  for (const int status : {403, 404}) {
    const Scenario scenario({{"/lib.jar", {{"status", status}, {"body", "nothing here"}}}});
    const auto body = core::download_with_retry(scenario.url("/lib.jar"), std::nullopt);
    ASSERT_FALSE(body);
    EXPECT_EQ(body.error().display(), "Custom: File not found");
    EXPECT_EQ(scenario.log().size(), 1u) << status;
  }
}

TEST_F(DownloadWithRetry, FailedRequestsAreRetriedAfterAPause) {
  const Scenario scenario({{"/asset", base::Json::array({{{"status", 503}}, {{"status", 503}}, {{"body", "data"}}})}});
  // The third attempt is the last one, so this also shows that a success there still counts. On
  // failure value_or supplies a text that cannot match.
  EXPECT_EQ(core::download_with_retry(scenario.url("/asset"), sha1("data")).value_or("<failed>"), "data");
  const auto log = scenario.log();
  ASSERT_EQ(log.size(), 3u);
  for (const double gap : gaps(log)) EXPECT_GE(gap, 300.0);
}

TEST_F(DownloadWithRetry, ThreeFailedRequestsGiveTheLastFailure) {
  const Scenario scenario({{"/asset", {{"status", 503}}}});
  const std::string url = scenario.url("/asset");
  const auto body = core::download_with_retry(url, std::nullopt);
  ASSERT_FALSE(body);
  EXPECT_EQ(body.error().kind(), base::ErrorKind::Request);
  EXPECT_NE(body.error().inner().find("503 Service Unavailable"), std::string::npos) << body.error().inner();
  EXPECT_NE(body.error().inner().find(url), std::string::npos) << body.error().inner();
  EXPECT_EQ(scenario.log().size(), 3u);

  // No server answers here, so the message names the address in place of a status.
  const std::string refused = testing_support::closed_origin() + "/asset";
  const auto unreachable = core::download_with_retry(refused, std::nullopt);
  ASSERT_FALSE(unreachable);
  EXPECT_TRUE(unreachable.error().inner().starts_with("error sending request for url (" + refused + ")"));
}

TEST_F(DownloadWithRetry, WrongDigestIsFetchedAgainWithoutPause) {
  const Scenario scenario({{"/asset", {{"body", "tampered"}}}});
  const std::string url = scenario.url("/asset");
  const auto body = core::download_with_retry(url, sha1("original"));
  ASSERT_FALSE(body);
  EXPECT_EQ(body.error().display(), "Custom: Неверный хэш для " + url);
  const auto log = scenario.log();
  // The same 300 ms that a failed request must wait is the upper bound here.
  ASSERT_EQ(log.size(), 3u);
  for (const double gap : gaps(log)) EXPECT_LT(gap, 300.0);
}

TEST_F(DownloadWithRetry, DigestIsComparedInEitherLetterCase) {
  const Scenario scenario(
      {{"/asset", base::Json::array({{{"body", "data"}, {"fault", "corrupt"}}, {{"body", "data"}}})}});
  // With a comparison that minded the case, the good second body would be refused too and a third
  // request would follow.
  std::string expected = sha1("data");
  for (char& c : expected) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_EQ(core::download_with_retry(scenario.url("/asset"), expected).value_or("<failed>"), "data");
  EXPECT_EQ(scenario.log().size(), 2u);  // the corrupted first answer was fetched again
}

TEST_F(DownloadWithRetry, WithoutDigestAnyBodyIsAcceptedTheEmptyOneToo) {
  const Scenario scenario({{"/empty", base::Json::object()}});
  const auto body = core::download_with_retry(scenario.url("/empty"), std::nullopt);
  // This asks whether there is a value at all; an empty string is one.
  ASSERT_TRUE(body) << body.error().display();
  EXPECT_EQ(*body, "");
}

TEST_F(DownloadWithRetry, BodyCutMidwayEndsAtOnce) {
  const Scenario scenario({{"/asset", {{"body", std::string(4096, 'x')}, {"fault", "cut"}}}});
  const auto body = core::download_with_retry(scenario.url("/asset"), std::nullopt);
  ASSERT_FALSE(body);
  EXPECT_EQ(body.error().kind(), base::ErrorKind::Request);
  EXPECT_TRUE(body.error().inner().starts_with("request or response body error")) << body.error().inner();
  // The route cuts the body every time, so the error would look the same after a retry. Only the
  // log shows that there was none.
  EXPECT_EQ(scenario.log().size(), 1u);
}

}  // namespace
