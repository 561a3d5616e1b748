/*
 * Runs the HTTP client against scripted local answers: a test lists routes with their bodies,
 * statuses or faults, sends requests, and checks the results and, where the route taken matters,
 * the scenario's log. Most clients come from core::api_client(), which follows the stored proxy
 * setting, so the setting has to be made before the client is fetched; a handle taken earlier
 * stays usable. Other tests build clients apart from that setting. Failures are told apart by
 * their stage, which says how far the request got, and by the text that carries the address.
 */
#include <chrono>
#include <new>
#include <set>
#include <thread>

#include "config/data_root.hpp"
#include "core/api/download.hpp"
#include "network.hpp"

namespace {

using namespace std::chrono_literals;
using core::FailureStage;
using testing_support::Scenario;

class Client : public testing_support::NetworkTest {};

TEST_F(Client, CacheKeepsOneClientPerTrimmedProxySetting) {
  const Scenario scenario({{"/a", {{"body", "a"}}}});
  const auto first = core::api_client();
  EXPECT_EQ(core::api_client(), first);

  // Nothing is sent through this address here; it just has to differ from the setting before it.
  set_proxy_setting("http://127.0.0.1:9");
  const auto proxied = core::api_client();
  EXPECT_NE(proxied, first);
  EXPECT_EQ(proxied->proxy(), "http://127.0.0.1:9");

  // Trimmed, this is the same text as before, so the cached client must come back and not a new
  // one.
  set_proxy_setting(" \thttp://127.0.0.1:9\n");
  EXPECT_EQ(core::api_client(), proxied);

  core::reset_api_client();
  // The setting has not changed since the last call, so a different handle can only come from the
  // reset.
  EXPECT_NE(core::api_client(), proxied);

  // A handle given out before the change keeps working.
  const auto answer = first->send({.url = scenario.url("/a")});
  ASSERT_TRUE(answer) << answer.error().error.display();
  EXPECT_EQ(answer->body, "a");
}

TEST_F(Client, ProxySettingRoutesRequestsThroughTheProxy) {
  const Scenario scenario({{"/file", {{"body", "through"}}}});
  const std::string proxy = scenario.proxy();
  const std::string without_scheme = proxy.substr(proxy.find("://") + 3);
  for (const std::string& setting : {proxy, without_scheme, "  " + proxy + "  "}) {
    set_proxy_setting(setting);
    EXPECT_EQ(core::download_with_retry(scenario.url("/file"), std::nullopt).value_or("<failed>"), "through");
  }
  const auto log = scenario.log(3);
  // The size is asserted first because the loop below would pass on an empty log.
  ASSERT_EQ(log.size(), 3u);
  for (const auto& request : log) EXPECT_TRUE(request.via_proxy);
}

TEST_F(Client, UnusableProxyTextGivesDirectRequestsWithoutAnotherTry) {
  const Scenario scenario({{"/file", {{"body", "direct"}}}});
  // The texts fail in different ways: no host, a scheme other than a web proxy's, an unclosed
  // bracket, plain words, and a space inside the host.
  for (const std::string setting : {"http://", "ftp://127.0.0.1:21", "http://[::1", "not a proxy", "http://a b:80"}) {
    set_proxy_setting(setting);
    const auto client = core::api_client();
    EXPECT_EQ(client->proxy(), "") << setting;
    // The second call must give the same handle: an unusable setting is cached like a good one,
    // not tried again at each call.
    EXPECT_EQ(core::api_client(), client) << setting;
    EXPECT_EQ(core::download_with_retry(scenario.url("/file"), std::nullopt).value_or("<failed>"), "direct");
  }
  // The bodies above show that the requests arrived; this shows that none of them came by way of a
  // proxy.
  for (const auto& request : scenario.log()) EXPECT_FALSE(request.via_proxy);
}

TEST_F(Client, UnreadableSettingsGiveAClientWithoutProxy) {
  set_proxy_setting("http://127.0.0.1:9");
  // The byte FF never occurs in UTF-8, so the file cannot be read as JSON text. A valid proxy was
  // set first, so the empty one below comes from the spoiled file and not from a setting that was
  // never made.
  write(config::data_root_dir() / "settings.json", "{\"download_proxy_url\": \"\xFF\"}");
  EXPECT_EQ(core::api_client()->proxy(), "");
}

TEST_F(Client, RequestsCarryTheUserAgentAndShareConnections) {
  const Scenario scenario({{"/a", {{"body", "1"}}}, {"/b", {{"body", "2"}}}});
  const auto client = core::api_client();
  ASSERT_TRUE(client->send({.url = scenario.url("/a")}));
  // Sent after the first answer is complete, so that connection is free to be used again.
  ASSERT_TRUE(client->send({.url = scenario.url("/b")}));
  const auto log = scenario.log(2);
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].header("user-agent"), "PellisarLauncher/1.0");
  EXPECT_EQ(log[0].connection, log[1].connection);
}

TEST_F(Client, ManyRequestsAtOnceShareTheClient) {
  const Scenario scenario({{"*", {{"body", std::string(50'000, 'z')}}}});
  const auto client = core::api_client();
  constexpr int parallel = 16;
  // Sized before the threads start and never resized, and each thread touches its own element
  // alone, so no lock is needed.
  std::vector<std::string> bodies(parallel);
  std::vector<std::thread> threads;
  for (int i = 0; i < parallel; ++i)
    threads.emplace_back([&, i] {
      for (int round = 0; round < 4; ++round) {
        const auto response = client->send({.url = scenario.url("/file-" + std::to_string(i))});
        // One letter per round: four good answers make "zzzz", while a failure in the second round
        // would leave "z!zz".
        bodies[i] += response ? response->body.substr(0, 1) : "!";
      }
    });
  for (auto& thread : threads) thread.join();
  for (const auto& body : bodies) EXPECT_EQ(body, "zzzz");
  std::set<long> connections;
  for (const auto& request : scenario.log(parallel * 4)) connections.insert(request.connection);
  // Most requests after the first round find a connection left by another.
  EXPECT_LE(connections.size(), std::size_t(parallel * 2));
}

// The client joins the pieces curl hands over: sizes on and around its 16 KiB pieces and its joined
// chunk must come out whole, streamed and held alike.
TEST_F(Client, BodiesOfEverySizeArriveWhole) {
  Scenario::Routes routes;
  // Besides the empty body and a single byte, the sizes sit at 16 KiB and one below it, at two
  // pieces, at 256 KiB and one above it, and well past that.
  const std::vector<std::size_t> sizes = {0, 1, 16'383, 16'384, 32'768, 262'144, 262'145, 700'000};
  for (const auto size : sizes) {
    std::string bytes(size, '\0');
    // The step of 7 runs through the alphabet and i / 300 shifts it by one letter every 300 bytes:
    // byte 300 is v, where the plain step would give u. The pattern repeats after 7,800 bytes,
    // which does not divide 16 KiB, so a lost or swapped piece shows up.
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>('a' + (i * 7 + i / 300) % 26);
    routes["/" + std::to_string(size)] = {{"body", bytes}};
  }
  const Scenario scenario(routes);
  const auto client = core::api_client();
  for (const auto size : sizes) {
    SCOPED_TRACE(size);
    const auto url = scenario.url("/" + std::to_string(size));
    const auto held = client->send({.url = url});
    ASSERT_TRUE(held);
    EXPECT_EQ(held->body, routes["/" + std::to_string(size)]["body"].get<std::string>());
    // Starts empty, so the body of size 0 matches whether or not the sink is called.
    std::string streamed;
    const auto answered = client->stream({.url = url}, [&](const core::HttpResponse&, std::string_view chunk) {
      streamed.append(chunk);
      return base::Result<void>{};
    });
    ASSERT_TRUE(answered);
    EXPECT_EQ(streamed, held->body);
  }
}

TEST_F(Client, FollowsRedirectsOnlyToWebAddresses) {
  const Scenario scenario({
      {"/moved", {{"status", 302}, {"headers", {{"location", "{{base}}/here"}}}}},
      {"/here", {{"body", "arrived"}}},
      {"/to-file", {{"status", 302}, {"headers", {{"location", "file:///etc/hostname"}}}}},
  });
  const auto client = core::api_client();
  const auto moved = client->send({.url = scenario.url("/moved")});
  ASSERT_TRUE(moved);
  EXPECT_EQ(moved->body, "arrived");
  // The final address is the one after the redirect, not the one asked for.
  EXPECT_EQ(moved->final_url, scenario.url("/here"));

  const auto to_file = client->send({.url = scenario.url("/to-file")});
  ASSERT_FALSE(to_file);
  // The same kind of address given directly fails at the building stage; here the first request
  // was answered, so the failure belongs to the redirect.
  EXPECT_EQ(to_file.error().stage, FailureStage::redirecting);
  EXPECT_TRUE(to_file.error().error.inner().starts_with("error following redirect for url ("))
      << to_file.error().error.inner();
}

// One scripted failure and what it must lead to. The name serves as the route's path and as the
// label in messages; words is the opening of the error text, up to the address.
struct FailureCase {
  std::string name;
  base::Json answer;
  FailureStage stage;
  std::string words;
};

// Files a pack names come through a client with none of the launcher's settings: no proxy, no user
// agent, no time limit of its own. A transfer that stalls still ends.
TEST_F(Client, PlainClientCarriesNoneOfTheLaunchersSettingsYetEndsAStall) {
  const Scenario scenario(
      {{"/a", {{"body", "direct"}}}, {"/stall", {{"body", std::string(100, 'x')}, {"fault", "stall"}}}});
  // Set before the client is made, so the direct answer below shows that the plain client ignores
  // the setting and did not merely find none.
  set_proxy_setting("http://127.0.0.1:9");
  const auto client = core::make_plain_http_client();
  EXPECT_NE(client, core::api_client());
  const auto answer = client->send({.url = scenario.url("/a")});
  ASSERT_TRUE(answer) << answer.error().error.display();
  EXPECT_EQ(answer->body, "direct");
  const auto log = scenario.log(1);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_FALSE(log[0].via_proxy);
  EXPECT_EQ(log[0].header("user-agent"), "");

  // No overall timeout is given, so the stall limit has to end the transfer. The answer has begun
  // by then, hence the reading stage.
  const auto stalled = client->send({.url = scenario.url("/stall"), .stall_limit = 1s});
  ASSERT_FALSE(stalled);
  EXPECT_EQ(stalled.error().stage, FailureStage::reading_body);
}

// Every failure names its kind, the address and the cause: "error sending request for url (…): …".
TEST_F(Client, FailuresAreWordedByHowFarTheRequestGot) {
  // The stage follows from what had arrived: hang and reset give no answer at all, stall and cut
  // break off inside a body, and the last body arrives whole but is not the gzip its header
  // claims.
  const std::vector<FailureCase> cases = {
      {"hang", {{"fault", "hang"}}, FailureStage::sending, "error sending request"},
      {"reset", {{"fault", "reset"}}, FailureStage::sending, "error sending request"},
      {"stall",
       {{"body", std::string(100, 'x')}, {"fault", "stall"}},
       FailureStage::reading_body,
       "request or response body error"},
      {"cut",
       {{"body", std::string(100, 'x')}, {"fault", "cut"}},
       FailureStage::reading_body,
       "request or response body error"},
      {"gzip",
       {{"body", "not gzip at all"}, {"headers", {{"content-encoding", "gzip"}}}},
       FailureStage::decoding_body,
       "error decoding response body"},
  };
  Scenario::Routes routes;
  for (const auto& failure : cases) routes["/" + failure.name] = failure.answer;
  const Scenario scenario(routes);
  for (const auto& failure : cases) {
    const std::string url = scenario.url("/" + failure.name);
    // Hang and stall do not end by themselves; the short timeout ends them and keeps the test
    // quick.
    const auto response = core::api_client()->send({.url = url, .timeout = 500ms});
    ASSERT_FALSE(response) << failure.name;
    EXPECT_EQ(response.error().stage, failure.stage) << failure.name;
    EXPECT_EQ(response.error().error.kind(), base::ErrorKind::Request);
    const std::string& text = response.error().error.inner();
    EXPECT_TRUE(text.starts_with(failure.words + " for url (" + url + "): ")) << text;
    EXPECT_GT(text.size(), failure.words.size() + url.size() + 12) << "no cause in " << text;
  }
}

// The doubles speak no TLS: through the proxy's tunnel an https address of theirs fails after the
// proxy's "200 Connection established", which is no answer of the server's.
TEST_F(Client, AFailureInsideAProxysTunnelGotNoAnswer) {
  const Scenario scenario({{"/file", {{"body", "x"}}}});
  std::string url = scenario.url("/file");
  // Only the scheme changes. Host and port still lead to the plain double, so the TLS handshake
  // inside the tunnel is what fails.
  url.replace(0, std::string_view("http").size(), "https");
  const auto response = core::make_http_client(scenario.proxy())->send({.url = url});
  ASSERT_FALSE(response);
  EXPECT_EQ(response.error().stage, FailureStage::sending);
  EXPECT_FALSE(response.error().answered());
  EXPECT_TRUE(response.error().error.inner().starts_with("error sending request for url (" + url + "): "))
      << response.error().error.inner();
}

// Answers longer than their limit end where they pass it, counted unpacked, and leave the client as
// good as before: the next request on it is answered.
TEST_F(Client, AnswersEndAtTheirLimitAndTheNextRequestWorks) {
  // The first body unpacks to 64 times 1 MiB, four times the 16 MiB that a held answer may have,
  // though it travels packed; the second has no end, so no total size could give it away.
  const Scenario scenario({
      {"/bomb", {{"body", std::string(1 << 20, '\0')}, {"repeat", 64}, {"gzip", true}}},
      {"/endless", {{"body", "endless"}, {"endless", true}}},
      {"/record", {{"body", std::string(1000, 'r')}}},
      {"/small", {{"body", "small"}}},
  });
  const auto client = core::api_client();
  const std::string words = " for url (";
  for (const auto* path : {"/bomb", "/endless"}) {
    const auto url = scenario.url(path);
    const auto held = client->send({.url = url});
    ASSERT_FALSE(held) << path;
    EXPECT_EQ(held.error().stage, FailureStage::reading_body);
    EXPECT_EQ(held.error().error.inner(),
              "request or response body error" + words + url + "): answer longer than 16777216 bytes");
    // Uses the same client right after the broken transfer, so anything left over from it would
    // show here.
    const auto small = client->send({.url = scenario.url("/small")});
    ASSERT_TRUE(small) << path << ": " << small.error().error.display();
    EXPECT_EQ(small->body, "small");
  }
  // A stream takes any length unless told its own limit, as a record's size tells it.
  std::uint64_t streamed = 0;
  const auto count = [&](const core::HttpResponse&, std::string_view chunk) {
    streamed += chunk.size();
    return base::Result<void>{};
  };
  ASSERT_TRUE(client->stream({.url = scenario.url("/bomb")}, count));
  // All 64 MiB, counted unpacked: the limit that ended the held answer does not apply to a stream.
  // The counter is not reset, so it must be compared before the next transfers add to it.
  EXPECT_EQ(streamed, 64u << 20);
  // The record has 1000 bytes: a limit of 999 fails and one of exactly 1000 passes, so the limit
  // itself is still allowed.
  const auto longer = client->stream({.url = scenario.url("/record"), .body_limit = 999}, count);
  ASSERT_FALSE(longer);
  EXPECT_TRUE(longer.error().error.inner().ends_with("): answer longer than 999 bytes"));
  EXPECT_TRUE(client->stream({.url = scenario.url("/record"), .body_limit = 1000}, count));
}

// A sink that throws ends its transfer in the client's own words; nothing passes through curl.
TEST_F(Client, ASinkThatThrowsFailsItsRequestAlone) {
  const Scenario scenario({{"/a", {{"body", "a"}}}});
  const auto client = core::api_client();
  // The return after the throw is never reached; it gives the lambda the result type a sink must
  // have, which would otherwise be deduced as void.
  const auto thrown = client->stream({.url = scenario.url("/a")}, [](const core::HttpResponse&, std::string_view) {
    throw std::bad_alloc();
    return base::Result<void>{};
  });
  ASSERT_FALSE(thrown);
  EXPECT_TRUE(thrown.error().error.inner().ends_with("): not enough memory for the answer"))
      << thrown.error().error.inner();
  // The same client must go on working after the exception.
  const auto next = client->send({.url = scenario.url("/a")});
  ASSERT_TRUE(next) << next.error().error.display();
  EXPECT_EQ(next->body, "a");
}

TEST_F(Client, RefusedConnectionAndBadAddressesFailBeforeSending) {
  const std::string refused = testing_support::closed_origin() + "/file";
  const auto response = core::api_client()->send({.url = refused});
  ASSERT_FALSE(response);
  // A refused connection counts as sending, since the address was good and the request was under
  // way.
  EXPECT_EQ(response.error().stage, FailureStage::sending);
  EXPECT_TRUE(response.error().error.inner().starts_with("error sending request for url (" + refused + "): "));

  // These never get as far as a connection: the first has a scheme the client does not take, the
  // second an unclosed bracket. Both are turned down while the request is built.
  for (const std::string url : {"file:///etc/hostname", "http://[::1"}) {
    const auto built = core::api_client()->send({.url = url});
    ASSERT_FALSE(built) << url;
    EXPECT_EQ(built.error().stage, FailureStage::building) << url;
    EXPECT_TRUE(built.error().error.inner().starts_with("builder error for url (" + url + "): "));
  }
}

}  // namespace
