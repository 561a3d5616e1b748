#pragma once
// The service doubles from C++: the test run's fixture starts the server and hands over its origin,
// and each test defines a scenario of its own through the server's control API.

#include <cstdlib>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.hpp"
#include "base/text.hpp"
#include "core/api/client.hpp"

namespace testing_support {

// PELLISAR_DOUBLES_URL, for a server started by hand; else the file PELLISAR_DOUBLES_URL_FILE that
// the fixture wrote.
inline const std::string& doubles_origin() {
  static const std::string origin = [] {
    if (const char* url = std::getenv("PELLISAR_DOUBLES_URL")) return std::string(url);
    const char* file = std::getenv("PELLISAR_DOUBLES_URL_FILE");
    std::string line;
    if (file) std::getline(std::ifstream(file), line);
    if (base::trim(line).empty()) throw std::runtime_error("the service doubles are not running (no origin given)");
    return std::string(base::trim(line));
  }();
  return origin;
}

inline base::Json control(const std::string& method, const std::string& path, const std::string& body = {}) {
  // Straight to the doubles, whatever the settings under test say about proxies.
  static const auto client = core::make_http_client("");
  auto response = client->send({.method = method,
                                .url = doubles_origin() + "/_doubles" + path,
                                .headers = {{"content-type", "application/json"}},
                                .body = body});
  if (!response) throw std::runtime_error(response.error().error.display());
  if (response->status >= 300) throw std::runtime_error(path + ": " + response->body);
  return response->body.empty() ? base::Json() : base::Json::parse(response->body);
}

struct LoggedRequest {
  std::string method;
  std::string path;
  base::Json headers;
  double time = 0;  // milliseconds
  long connection = 0;
  bool via_proxy = false;

  std::string header(const std::string& name) const { return headers.value(name, std::string()); }
};

class Scenario {
 public:
  // `routes` maps paths below the scenario's base to an answer or a list of answers (see server.ts).
  using Routes = std::map<std::string, base::Json>;

  explicit Scenario(const Routes& routes) {
    const auto created = control("POST", "/scenarios", base::Json{{"routes", routes}}.dump());
    id_ = created.at("id");
    base_ = created.at("base");
    proxy_ = created.at("proxy");
  }

  std::string url(std::string_view path) const { return base_ + std::string(path); }
  // The doubles' HTTP proxy, which marks what it forwards.
  const std::string& proxy() const { return proxy_; }

  // The requests so far, once there are at least `count` of them.
  std::vector<LoggedRequest> log(std::size_t count = 0) const {
    std::vector<LoggedRequest> requests;
    for (const auto& entry : control("GET", "/scenarios/" + id_ + "/log?count=" + std::to_string(count)))
      requests.push_back({entry.at("method"), entry.at("path"), entry.at("headers"), entry.at("time"),
                          entry.at("connection"), entry.at("viaProxy")});
    return requests;
  }

 private:
  std::string id_;
  std::string base_;
  std::string proxy_;
};

// An origin where connections are refused.
inline std::string closed_origin() { return control("GET", "/closed-origin").at("origin"); }

}  // namespace testing_support
