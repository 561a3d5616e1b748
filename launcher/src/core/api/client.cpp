#include "core/api/client.hpp"

#include <mutex>

#include <curl/curl.h>
#include <fmt/format.h>

#include "base/text.hpp"
#include "config/settings.hpp"

namespace core {

std::string HttpResponse::header(std::string_view name) const {
  const auto found = headers.find(base::ascii_lower(name));
  return found == headers.end() ? std::string() : found->second;
}

namespace {

constexpr auto user_agent = "PellisarLauncher/1.0";
constexpr long connect_timeout_seconds = 10;
constexpr long request_timeout_seconds = 120;
constexpr long idle_connections_per_host = 5;

// One curl "share" per client: connections, DNS answers and TLS sessions are reused by every request
// made through it, from any thread.
class CurlClient final : public HttpClient {
 public:
  explicit CurlClient(std::string proxy) : proxy_(std::move(proxy)) {
    static std::once_flag global;
    std::call_once(global, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    share_ = curl_share_init();
    curl_share_setopt(share_, CURLSHOPT_LOCKFUNC, &CurlClient::lock);
    curl_share_setopt(share_, CURLSHOPT_UNLOCKFUNC, &CurlClient::unlock);
    curl_share_setopt(share_, CURLSHOPT_USERDATA, this);
    curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT);
    curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
    curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
  }

  ~CurlClient() override { curl_share_cleanup(share_); }

  // A proxy text that curl cannot use gives a client without proxy, as if none were set.
  bool proxy_usable() {
    if (proxy_.empty()) return true;
    CURLU* url = curl_url();
    const std::string candidate = proxy_.find("://") == std::string::npos ? "http://" + proxy_ : proxy_;
    const bool ok = curl_url_set(url, CURLUPART_URL, candidate.c_str(), 0) == CURLUE_OK;
    curl_url_cleanup(url);
    if (!ok) proxy_.clear();
    return ok;
  }

  base::Result<HttpResponse> send(const HttpRequest& request) override {
    HttpResponse response;
    auto result = perform(request, response, [&](std::string_view chunk) {
      response.body.append(chunk);
      return true;
    });
    if (!result) return base::fail(std::move(result).error());
    return response;
  }

  base::Result<HttpResponse> stream(const HttpRequest& request, const BodySink& sink) override {
    HttpResponse response;
    auto result = perform(request, response, sink);
    if (!result) return base::fail(std::move(result).error());
    return response;
  }

 private:
  struct Transfer {
    HttpResponse* response;
    const BodySink* sink;
    bool aborted = false;
  };

  static size_t on_body(char* data, size_t size, size_t count, void* user) {
    auto& transfer = *static_cast<Transfer*>(user);
    if (!(*transfer.sink)(std::string_view(data, size * count))) {
      transfer.aborted = true;
      return 0;
    }
    return size * count;
  }

  static size_t on_header(char* data, size_t size, size_t count, void* user) {
    auto& transfer = *static_cast<Transfer*>(user);
    std::string_view line(data, size * count);
    if (line.starts_with("HTTP/")) transfer.response->headers.clear();  // a new response after a redirect
    const auto colon = line.find(':');
    if (colon != std::string_view::npos) {
      const std::string name = base::ascii_lower(base::trim(line.substr(0, colon)));
      transfer.response->headers[name] = std::string(base::trim(line.substr(colon + 1)));
    }
    return size * count;
  }

  base::Result<void> perform(const HttpRequest& request, HttpResponse& response, const BodySink& sink) {
    CURL* curl = curl_easy_init();
    if (curl == nullptr) return base::fail(base::Error::request("the HTTP client could not start"));
    Transfer transfer{&response, &sink};
    curl_slist* headers = nullptr;
    for (const auto& [name, value] : request.headers)
      headers = curl_slist_append(headers, (name + ": " + value).c_str());

    curl_easy_setopt(curl, CURLOPT_SHARE, share_);
    curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(curl, CURLOPT_USERAGENT, user_agent);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, connect_timeout_seconds);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, request.timeout ? long(request.timeout->count()) : request_timeout_seconds);
    curl_easy_setopt(curl, CURLOPT_MAXCONNECTS, idle_connections_per_host);
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
    // Only web addresses are followed, redirects included: never file:, ftp: or the like.
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_PROXY, proxy_.c_str());
    if (!proxy_.empty()) curl_easy_setopt(curl, CURLOPT_PROXYTYPE, CURLPROXY_HTTP);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    if (request.method == "HEAD") curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    if (!request.body.empty() || request.method == "POST" || request.method == "PUT") {
      curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.data());
      curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(request.body.size()));
    }
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &CurlClient::on_body);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &CurlClient::on_header);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &transfer);

    const CURLcode code = curl_easy_perform(curl);
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &response.status);
    char* final_url = nullptr;
    curl_easy_getinfo(curl, CURLINFO_EFFECTIVE_URL, &final_url);
    response.final_url = final_url ? final_url : request.url;
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);

    if (code == CURLE_OK) return {};
    if (transfer.aborted) return base::fail(base::Error::request(fmt::format("transfer stopped ({})", request.url)));
    const char* kind = code == CURLE_OPERATION_TIMEDOUT                                      ? "operation timed out"
                       : code == CURLE_COULDNT_CONNECT || code == CURLE_COULDNT_RESOLVE_HOST ? "error sending request"
                       : response.status != 0 ? "error decoding response body"
                                              : "error sending request";
    return base::fail(
        base::Error::request(fmt::format("{} for url ({}): {}", kind, request.url, curl_easy_strerror(code))));
  }

  static void lock(CURL*, curl_lock_data data, curl_lock_access, void* user) {
    static_cast<CurlClient*>(user)->locks_[data].lock();
  }
  static void unlock(CURL*, curl_lock_data data, void* user) { static_cast<CurlClient*>(user)->locks_[data].unlock(); }

  std::string proxy_;
  CURLSH* share_ = nullptr;
  std::mutex locks_[CURL_LOCK_DATA_LAST];
};

struct Cache {
  std::mutex lock;
  std::string proxy;
  std::shared_ptr<HttpClient> client;
};

Cache& cache() {
  static Cache instance;
  return instance;
}

}  // namespace

std::shared_ptr<HttpClient> api_client() {
  // The settings are read on every call, before the lock is taken.
  const auto settings = config::load_launcher_settings();
  const std::string proxy = settings ? std::string(base::trim(settings->download_proxy_url)) : std::string();
  auto& slot = cache();
  std::lock_guard guard(slot.lock);
  if (slot.client && slot.proxy == proxy) return slot.client;
  auto client = std::make_shared<CurlClient>(proxy);
  client->proxy_usable();
  slot.proxy = proxy;
  slot.client = std::move(client);
  return slot.client;
}

std::shared_ptr<HttpClient> fresh_client() { return std::make_shared<CurlClient>(std::string()); }

void reset_api_client() {
  auto& slot = cache();
  std::lock_guard guard(slot.lock);
  slot.client.reset();
  slot.proxy.clear();
}

}  // namespace core
