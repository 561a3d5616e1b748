#include "core/api/download.hpp"

#include <chrono>
#include <thread>

#include <fmt/format.h>

#include "base/tasks.hpp"
#include "base/text.hpp"
#include "core/api/client.hpp"
#include "core/api/status.hpp"
#include "platform/digest.hpp"

namespace core {

namespace {

constexpr int attempts = 3;
constexpr auto pause_after_failed_request = std::chrono::milliseconds(300);
// Longer than the client's own limit: libraries of a few tens of megabytes on a slow line.
constexpr auto request_timeout = std::chrono::seconds(600);

bool is_missing(long status) { return status == 403 || status == 404; }

}  // namespace

base::Result<std::string> sha1_hex_blocking(std::string_view body) {
  return base::blocking([body] { return platform::digest_hex(platform::DigestKind::sha1, body); });
}

base::Result<std::string> download_with_retry(std::string_view url, std::optional<std::string_view> expected_sha1) {
  const HttpRequest request{.url = std::string(url), .timeout = request_timeout};
  std::optional<base::Error> last_failure;
  for (int attempt = 1; attempt <= attempts; ++attempt) {
    if (last_failure) std::this_thread::sleep_for(pause_after_failed_request);
    last_failure.reset();
    // Asked again on every attempt, so a proxy changed meanwhile takes effect.
    auto response = api_client()->send(request);
    if (!response) {
      if (response.error().answered()) return base::fail(response.error().error);
      last_failure = response.error().error;
      continue;
    }
    if (is_missing(response->status)) return base::fail(base::Error::custom("File not found"));
    if (is_error(response->status)) {
      last_failure = status_error(response->status, url);
      continue;
    }
    if (!expected_sha1) return std::move(response->body);
    const auto digest = TRY(sha1_hex_blocking(response->body));
    if (base::iequals_ascii(digest, *expected_sha1)) return std::move(response->body);
  }
  if (last_failure) return base::fail(std::move(*last_failure));
  return base::fail(base::Error::custom(fmt::format("Неверный хэш для {}", url)));
}

}  // namespace core
