#pragma once
// The shared HTTP client: one per proxy setting for the whole process, with the launcher's user
// agent and time limits. Connections are reused across requests and threads.

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.hpp"

namespace core {

struct HttpRequest {
  std::string method = "GET";
  std::string url;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  // In place of the client's own limit, from connecting until the body has been read; zero sets none.
  std::optional<std::chrono::milliseconds> timeout;
  // Ends a transfer when nothing has arrived for this long, for long downloads without an overall limit.
  std::optional<std::chrono::seconds> stall_limit;
  // The most body bytes taken, counted after unpacking; a longer answer fails at the byte that passes
  // it. Unset, `send` holds a document of up to `document_limit_bytes` and `stream` takes any length.
  std::optional<std::uint64_t> body_limit;
};

// Far above any document a service answers (the largest, an asset index, is under half a megabyte),
// and far below what would strain the memory of the machine.
inline constexpr std::uint64_t document_limit_bytes = 16 * 1024 * 1024;

struct HttpResponse {
  long status = 0;
  std::string final_url;                       // after redirects
  std::map<std::string, std::string> headers;  // names in lower case
  std::string body;

  std::string header(std::string_view name) const;
};

// How far a failed request got. A request that got no answer may be sent again; one whose answer
// broke off midway has already cost the transfer.
enum class FailureStage { building, sending, redirecting, reading_body, decoding_body };

struct HttpFailure {
  FailureStage stage;
  base::Error error;  // Request, worded "error sending request for url (…): cause" and the like

  bool answered() const { return stage == FailureStage::reading_body || stage == FailureStage::decoding_body; }
  // So that TRY passes it up as the back end's one error type.
  operator base::Error() const { return error; }
};

template <typename T>
using HttpResult = std::expected<T, HttpFailure>;

// Receives the body as it arrives, with the status and headers of the response already complete; a
// failure stops the transfer and becomes the request's failure. Bytes that came together come in one
// chunk of up to a few hundred kilobytes, and none wait in the client while the network is quiet.
using BodySink = std::function<base::Result<void>(const HttpResponse& head, std::string_view chunk)>;

class HttpClient {
 public:
  virtual ~HttpClient() = default;
  // A response of any status; a failure only when no whole response could be had.
  virtual HttpResult<HttpResponse> send(const HttpRequest& request) = 0;
  // As send, but hands the body to `sink` instead of holding it; `body` stays empty.
  virtual HttpResult<HttpResponse> stream(const HttpRequest& request, const BodySink& sink) = 0;
  // The proxy every request goes through; empty for none, also when the text asked for was unusable.
  virtual const std::string& proxy() const = 0;
};

// A client with the launcher's settings and `proxy` ("host:port" reads as a plain HTTP proxy). A text
// that is no usable proxy address gives a client without proxy.
std::shared_ptr<HttpClient> make_http_client(std::string_view proxy);

// A client of the library's own defaults, for files a pack names: no proxy, no user agent and no time
// limits of the launcher; only a request's own limits hold (a stalled transfer still ends).
std::shared_ptr<HttpClient> make_plain_http_client();

// The shared client for the proxy in the settings as they are now.
std::shared_ptr<HttpClient> api_client();
// Forgets the cached client, so the next call builds one from the settings as they are now.
void reset_api_client();

}  // namespace core
