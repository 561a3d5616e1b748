#pragma once
// The shared HTTP client: one per proxy setting for the whole process, with the launcher's user
// agent and time limits. Connections are reused across requests and threads.

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"

namespace core {

struct HttpRequest {
  std::string method = "GET";
  std::string url;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  // In place of the client's own limit, from connecting until the body has been read.
  std::optional<std::chrono::seconds> timeout;
};

struct HttpResponse {
  long status = 0;
  std::string final_url;
  std::map<std::string, std::string> headers;  // names in lower case
  std::string body;

  std::string header(std::string_view name) const;
};

// Receives the body as it arrives; returning false aborts the transfer.
using BodySink = std::function<bool(std::string_view chunk)>;

class HttpClient {
 public:
  virtual ~HttpClient() = default;
  // A response of any status; a failure only when no response could be had.
  virtual base::Result<HttpResponse> send(const HttpRequest& request) = 0;
  // As send, but streams the body into `sink` instead of holding it; `body` stays empty.
  virtual base::Result<HttpResponse> stream(const HttpRequest& request, const BodySink& sink) = 0;
};

// The shared client for the current proxy setting.
std::shared_ptr<HttpClient> api_client();
// A client of its own with the default settings: no proxy and nothing shared with api_client. The
// sign-in and session requests use one per attempt, as the proxy setting must not reach them.
std::shared_ptr<HttpClient> fresh_client();
// Forgets the cached client, so the next call builds one from the settings as they are now.
void reset_api_client();

}  // namespace core
