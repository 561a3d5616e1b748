#include "core/api/client.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <limits>
#include <mutex>
#include <new>
#include <vector>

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
constexpr long request_timeout_milliseconds = 120'000;
constexpr long idle_connections_kept = 5;
constexpr long redirects_followed = 10;
// curl reads 16 KiB at a time unless told otherwise: a file of a few megabytes would cost hundreds of
// wake-ups, reads and writes, for us and for the server, where a large buffer needs a handful.
constexpr long receive_buffer_bytes = 512 * 1024;
// curl hands a read over in pieces of CURL_MAX_WRITE_SIZE; joined up again, a file of the usual size
// is hashed and written in one go rather than in many 16 KiB steps.
constexpr std::size_t joined_body_bytes = 256 * 1024;
constexpr std::uint64_t no_body_limit = std::numeric_limits<std::uint64_t>::max();

// The address curl is to use for `text`, or nullopt when the text names no proxy it can use.
std::optional<std::string> usable_proxy(std::string_view text) {
  if (text.empty()) return std::string();
  const std::string candidate =
      text.find("://") == std::string_view::npos ? "http://" + std::string(text) : std::string(text);
  CURLU* url = curl_url();
  char* scheme = nullptr;
  char* host = nullptr;
  const bool parsed = curl_url_set(url, CURLUPART_URL, candidate.c_str(), CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK &&
                      curl_url_get(url, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
                      curl_url_get(url, CURLUPART_HOST, &host, 0) == CURLUE_OK;
  static constexpr std::array<std::string_view, 6> schemes = {"http",    "https",  "socks4",
                                                              "socks4a", "socks5", "socks5h"};
  const bool usable = parsed && std::ranges::find(schemes, base::ascii_lower(scheme)) != schemes.end() && *host != 0;
  curl_free(scheme);
  curl_free(host);
  curl_url_cleanup(url);
  if (!usable) return std::nullopt;
  return candidate;
}

const char* stage_words(FailureStage stage) {
  switch (stage) {
    case FailureStage::building:
      return "builder error";
    case FailureStage::sending:
      return "error sending request";
    case FailureStage::redirecting:
      return "error following redirect";
    case FailureStage::reading_body:
      return "request or response body error";
    case FailureStage::decoding_body:
      break;
  }
  return "error decoding response body";
}

HttpFailure failure(FailureStage stage, std::string_view url, std::string_view cause) {
  return {stage, base::Error::request(fmt::format("{} for url ({}): {}", stage_words(stage), url, cause))};
}

// Where a transfer that curl ended with `code` failed; `status` is the last status line seen, 0 for none.
FailureStage stage_of(CURLcode code, long status) {
  const bool redirected = status >= 300 && status <= 399;
  switch (code) {
    case CURLE_URL_MALFORMAT:
      return FailureStage::building;
    case CURLE_UNSUPPORTED_PROTOCOL:
      return redirected ? FailureStage::redirecting : FailureStage::building;
    case CURLE_TOO_MANY_REDIRECTS:
      return FailureStage::redirecting;
    case CURLE_BAD_CONTENT_ENCODING:
      return FailureStage::decoding_body;
    default:
      return status == 0 || redirected ? FailureStage::sending : FailureStage::reading_body;
  }
}

// One curl "share" per client: connections, DNS answers and TLS sessions are reused by every request
// made through it, from any thread.
class CurlClient final : public HttpClient {
 public:
  explicit CurlClient(std::string proxy, bool plain = false) : proxy_(std::move(proxy)), plain_(plain) {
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

  HttpResult<HttpResponse> send(const HttpRequest& request) override {
    HttpResponse response;
    std::string body;
    const auto limit = request.body_limit.value_or(document_limit_bytes);
    const auto hold = [&](const HttpResponse&, std::string_view chunk) -> base::Result<void> {
      body.append(chunk);
      return {};
    };
    auto result = perform(request, response, hold, limit);
    if (!result) return std::unexpected(std::move(result).error());
    response.body = std::move(body);
    return response;
  }

  HttpResult<HttpResponse> stream(const HttpRequest& request, const BodySink& sink) override {
    HttpResponse response;
    auto result = perform(request, response, sink, request.body_limit.value_or(no_body_limit));
    if (!result) return std::unexpected(std::move(result).error());
    return response;
  }

  const std::string& proxy() const override { return proxy_; }

 private:
  struct InFlight {
    InFlight(std::atomic<long>& counter, std::atomic<long>& peak) : transfers(counter), count(++counter) {
      long seen = peak;
      while (seen < count && !peak.compare_exchange_weak(seen, count)) {
      }
      most = std::max(seen, count);
    }
    ~InFlight() { --transfers; }
    std::atomic<long>& transfers;
    const long count;
    long most;  // the most transfers this client has had under way at once
  };

  struct Transfer {
    CURL* curl;
    HttpResponse* response;
    const BodySink* sink;
    std::string_view url;
    std::uint64_t limit;                 // the most body bytes taken
    std::uint64_t received = 0;          // body bytes so far, after unpacking
    std::optional<base::Error> refused;  // what stopped the transfer from our side
    std::string joined;                  // pieces not yet handed to the sink

    bool hand_over(std::string_view chunk) {
      auto accepted = (*sink)(*response, chunk);
      if (!accepted) refused = std::move(accepted).error();
      return accepted.has_value();
    }

    bool hand_over_joined() {
      if (joined.empty()) return true;
      const bool accepted = hand_over(joined);
      joined.clear();
      return accepted;
    }

    bool take(std::string_view piece) {
      // Counted as it arrives, unpacked: a small compressed answer may stand for any amount.
      if (piece.size() > limit - received) {
        refused = failure(FailureStage::reading_body, url, fmt::format("answer longer than {} bytes", limit)).error;
        return false;
      }
      received += piece.size();
      // A short piece ends what was read at once: what has arrived goes on before curl waits for more,
      // so a stalled download has all it received on the disk.
      const bool read_ended = piece.size() < CURL_MAX_WRITE_SIZE;
      if (joined.empty() && read_ended) return hand_over(piece);
      if (joined.capacity() < joined_body_bytes) joined.reserve(joined_body_bytes);
      joined.append(piece);
      if (!read_ended && joined.size() < joined_body_bytes) return true;
      return hand_over_joined();
    }

    // An exception must not pass through curl, which would be left in the middle of a transfer: it
    // ends the transfer as a refusal of ours, in words of our own.
    template <typename Step>
    bool guarded(Step&& step) noexcept {
      try {
        return step();
      } catch (const std::bad_alloc&) {
        refused = failure(FailureStage::reading_body, url, "not enough memory for the answer").error;
      } catch (...) {
        refused = failure(FailureStage::reading_body, url, "the answer could not be taken").error;
      }
      return false;
    }
  };

  static size_t on_body(char* data, size_t size, size_t count, void* user) {
    auto& transfer = *static_cast<Transfer*>(user);
    const std::string_view piece(data, size * count);
    const bool taken = transfer.guarded([&] {
      if (transfer.response->final_url.empty()) {
        char* final_url = nullptr;
        curl_easy_getinfo(transfer.curl, CURLINFO_EFFECTIVE_URL, &final_url);
        transfer.response->final_url = final_url ? final_url : "";
      }
      return transfer.take(piece);
    });
    return taken ? piece.size() : 0;
  }

  static size_t on_header(char* data, size_t size, size_t count, void* user) {
    auto& transfer = *static_cast<Transfer*>(user);
    const std::string_view line(data, size * count);
    const bool taken = transfer.guarded([&] {
      read_header_line(*transfer.response, line);
      return true;
    });
    return taken ? line.size() : 0;
  }

  static void read_header_line(HttpResponse& response, std::string_view line) {
    if (line.starts_with("HTTP/")) {
      // A new response: after a redirect, or after "100 Continue".
      response.headers.clear();
      const auto space = line.find(' ');
      response.status = space == std::string_view::npos ? 0 : std::atol(std::string(line.substr(space + 1, 3)).c_str());
      return;
    }
    const auto colon = line.find(':');
    if (colon != std::string_view::npos) {
      const std::string name = base::ascii_lower(base::trim(line.substr(0, colon)));
      response.headers[name] = std::string(base::trim(line.substr(colon + 1)));
    }
  }

  HttpResult<void> perform(const HttpRequest& request, HttpResponse& response, const BodySink& sink,
                           std::uint64_t body_limit) {
    HandleLease lease;
    CURL* curl = lease.get();
    if (curl == nullptr) return std::unexpected(failure(FailureStage::building, request.url, "curl did not start"));
    Transfer transfer{curl, &response, &sink, request.url, body_limit};
    curl_slist* headers = nullptr;
    for (const auto& [name, value] : request.headers)
      headers = curl_slist_append(headers, (name + ": " + value).c_str());
    char error_text[CURL_ERROR_SIZE] = {};

    // curl counts the connections of transfers under way against its limit too, and closes one as
    // each transfer ends above it: without this, parallel downloads would reuse nothing. The limit is
    // set as a transfer starts but applied as it ends, so it follows the most ever under way: early
    // transfers of a batch, started while few others were, would otherwise close connections that
    // the rest of the batch then has to open again.
    const InFlight in_flight(transfers_, most_transfers_);
    configure(curl, request);
    curl_easy_setopt(curl, CURLOPT_MAXCONNECTS, in_flight.most + idle_connections_kept);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error_text);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &CurlClient::on_body);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &CurlClient::on_header);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &transfer);

    CURLcode code = curl_easy_perform(curl);
    if (code == CURLE_OK && !transfer.guarded([&] { return transfer.hand_over_joined(); })) code = CURLE_WRITE_ERROR;
    char* final_url = nullptr;
    curl_easy_getinfo(curl, CURLINFO_EFFECTIVE_URL, &final_url);
    response.final_url = final_url ? final_url : request.url;
    curl_slist_free_all(headers);
    // Detached from this client's share, the handle may outlive the client on its thread.
    curl_easy_setopt(curl, CURLOPT_SHARE, nullptr);

    if (code == CURLE_OK) {
      lease.keep();
      return {};
    }
    if (transfer.refused) return std::unexpected(HttpFailure{FailureStage::reading_body, std::move(*transfer.refused)});
    const FailureStage stage = stage_of(code, response.status);
    const std::string_view cause = error_text[0] != 0 ? error_text : curl_easy_strerror(code);
    return std::unexpected(failure(stage, stage == FailureStage::sending ? request.url : response.final_url, cause));
  }

  // Handles are lent from one pool and reset before each transfer: making a handle for every transfer
  // costs more than many small downloads do. A pool rather than a handle per thread, because the static
  // Windows runtime runs thread-local destructors of detached threads unreliably.
  class HandleLease {
   public:
    HandleLease() {
      std::lock_guard guard(pool_lock());
      if (!pool().empty()) {
        curl_ = pool().back();
        pool().pop_back();
      }
      if (curl_)
        curl_easy_reset(curl_);
      else
        curl_ = curl_easy_init();
    }
    // Only a handle whose transfer ended cleanly goes back: one stopped midway may still hold that
    // transfer's state, and would fail every request it was lent for after.
    ~HandleLease() {
      if (!curl_) return;
      if (!kept_) {
        curl_easy_cleanup(curl_);
        return;
      }
      std::lock_guard guard(pool_lock());
      pool().push_back(curl_);
    }
    void keep() { kept_ = true; }
    HandleLease(const HandleLease&) = delete;
    HandleLease& operator=(const HandleLease&) = delete;
    CURL* get() const { return curl_; }

   private:
    static std::mutex& pool_lock() {
      static std::mutex lock;
      return lock;
    }
    static std::vector<CURL*>& pool() {
      static auto* handles = new std::vector<CURL*>;  // never freed: detached workers may still return one
      return *handles;
    }
    CURL* curl_ = nullptr;
    bool kept_ = false;
  };

  void configure(CURL* curl, const HttpRequest& request) const {
    curl_easy_setopt(curl, CURLOPT_SHARE, share_);
    curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(curl, CURLOPT_BUFFERSIZE, receive_buffer_bytes);
    if (!plain_) {
      curl_easy_setopt(curl, CURLOPT_USERAGENT, user_agent);
      curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, connect_timeout_seconds);
    }
    if (request.timeout || !plain_)
      curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS,
                       request.timeout ? long(request.timeout->count()) : request_timeout_milliseconds);
    if (request.stall_limit) {
      curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
      curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, long(request.stall_limit->count()));
    }
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, redirects_followed);
    // Only web addresses are followed, redirects included: never file:, ftp: or the like.
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // The settings are the one place that names a proxy: none from the environment, and no exceptions.
    curl_easy_setopt(curl, CURLOPT_PROXY, proxy_.c_str());
    // The proxy's "200 Connection established" opens a tunnel and is not the answer: kept out of the
    // headers, a failure inside the tunnel stays a request that got no answer.
    curl_easy_setopt(curl, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    curl_easy_setopt(curl, CURLOPT_NOPROXY, "");
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    if (request.method == "HEAD") curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    if (!request.body.empty() || request.method == "POST" || request.method == "PUT") {
      curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.data());
      curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(request.body.size()));
    }
  }

  static void lock(CURL*, curl_lock_data data, curl_lock_access, void* user) {
    static_cast<CurlClient*>(user)->locks_[data].lock();
  }
  static void unlock(CURL*, curl_lock_data data, void* user) { static_cast<CurlClient*>(user)->locks_[data].unlock(); }

  std::string proxy_;
  bool plain_ = false;
  std::atomic<long> transfers_ = 0;
  std::atomic<long> most_transfers_ = 0;
  CURLSH* share_ = nullptr;
  std::mutex locks_[CURL_LOCK_DATA_LAST];
};

struct Cache {
  std::mutex lock;
  std::string proxy;  // the trimmed setting the client was built for, usable or not
  std::shared_ptr<HttpClient> client;
};

Cache& cache() {
  static Cache instance;
  return instance;
}

}  // namespace

std::shared_ptr<HttpClient> make_http_client(std::string_view proxy) {
  return std::make_shared<CurlClient>(usable_proxy(proxy).value_or(""));
}

std::shared_ptr<HttpClient> make_plain_http_client() { return std::make_shared<CurlClient>("", true); }

std::shared_ptr<HttpClient> api_client() {
  // The settings are read on every call, before the lock is taken; unreadable settings name no proxy.
  const auto settings = config::load_launcher_settings();
  const std::string proxy = settings ? std::string(base::trim(settings->download_proxy_url)) : std::string();
  auto& slot = cache();
  std::lock_guard guard(slot.lock);
  if (slot.client && slot.proxy == proxy) return slot.client;
  // An unusable proxy text keeps its client without proxy until the setting changes: it is not read again.
  slot.client = make_http_client(proxy);
  slot.proxy = proxy;
  return slot.client;
}

void reset_api_client() {
  auto& slot = cache();
  std::lock_guard guard(slot.lock);
  slot.client.reset();
  slot.proxy.clear();
}

}  // namespace core
