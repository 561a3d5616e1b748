#include "core/api/download.hpp"

#include <chrono>
#include <expected>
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

// A failed attempt, and whether another may do better.
enum class Retry { never, after_pause, at_once };

struct Failure {
  base::Error error;
  Retry retry;
};

std::expected<std::string, Failure> attempt_download(const HttpRequest& request,
                                                     std::optional<std::string_view> expected_sha1) {
  // Asked again on every attempt, so a proxy changed meanwhile takes effect.
  auto response = api_client()->send(request);
  if (!response) {
    // An answer that broke off midway has had its chance; one that never came may come next time.
    const Retry retry = response.error().answered() ? Retry::never : Retry::after_pause;
    return std::unexpected(Failure{std::move(response.error().error), retry});
  }
  if (is_missing(response->status)) return std::unexpected(Failure{file_not_found_error(), Retry::never});
  if (is_error(response->status))
    return std::unexpected(Failure{status_error(response->status, request.url), Retry::after_pause});
  if (!expected_sha1) return std::move(response->body);

  auto digest = sha1_hex_blocking(response->body);
  if (!digest) return std::unexpected(Failure{std::move(digest).error(), Retry::never});
  if (base::iequals_ascii(*digest, *expected_sha1)) return std::move(response->body);
  return std::unexpected(Failure{wrong_digest_error(request.url), Retry::at_once});
}

}  // namespace

base::Error file_not_found_error() { return base::Error::custom("File not found"); }

base::Error wrong_digest_error(std::string_view url) {
  return base::Error::custom(fmt::format("Неверный хэш для {}", url));
}

base::Result<std::string> sha1_hex_blocking(std::string_view body) {
  return base::blocking([body] { return platform::digest_hex(platform::DigestKind::sha1, body); });
}

base::Result<std::string> download_with_retry(std::string_view url, std::optional<std::string_view> expected_sha1) {
  const HttpRequest request{.url = std::string(url), .timeout = request_timeout};
  for (int attempt = 1;; ++attempt) {
    auto outcome = attempt_download(request, expected_sha1);
    if (outcome) return std::move(*outcome);
    if (outcome.error().retry == Retry::never || attempt == attempts)
      return base::fail(std::move(outcome.error().error));
    if (outcome.error().retry == Retry::after_pause) std::this_thread::sleep_for(pause_after_failed_request);
  }
}

}  // namespace core
