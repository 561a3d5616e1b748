#include "core/servers/status.hpp"
#include "network.hpp"

namespace {

using testing_support::Scenario;

class ServerStatus : public testing_support::NetworkTest {};

TEST_F(ServerStatus, TheAddressIsOnePathSegmentWithItsPort) {
  const base::Json offline = {{"online", false}, {"hostname", "play.example.org"}};
  const Scenario scenario({{"*", {{"status", 200}, {"contentType", "application/json"}, {"body", offline.dump()}}}});
  const std::string origin = scenario.url("");
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"play.example.org:25565", "/3/play.example.org:25565"},
      {"", "/3/"},
      {"a/../b?x#y", "/3/a%2F..%2Fb%3Fx%23y"},
      {"..", "/3/%2E%2E"},
      {"сервер.рф", "/3/%D1%81%D0%B5%D1%80%D0%B2%D0%B5%D1%80.%D1%80%D1%84"},
  };
  for (const auto& [address, path] : cases) {
    const auto answer = core::query_server_status(origin, address);
    ASSERT_TRUE(answer) << answer.error().display();
    // An offline server is an answer like any other, passed on as it came.
    EXPECT_EQ(*answer, offline);
  }
  const auto requests = scenario.log(cases.size());
  ASSERT_EQ(requests.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(requests[i].path, cases[i].second) << cases[i].first;
}

TEST_F(ServerStatus, FailuresCarryTheServiceName) {
  const Scenario scenario({{"/3/gone", {{"status", 404}, {"body", "no such server"}}},
                           {"/3/html", {{"status", 200}, {"body", "<html>maintenance</html>"}}}});
  const std::string origin = scenario.url("");
  EXPECT_EQ(core::query_server_status(origin, "gone").error().display(),
            "Custom: 127.0.0.1: HTTP 404 Not Found — no such server");
  EXPECT_EQ(
      core::query_server_status(origin, "html").error().display().rfind("Custom: 127.0.0.1: невалидный JSON (", 0), 0u);
}

}  // namespace
