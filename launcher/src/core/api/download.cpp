/*
 * Runs a download up to three times, where each attempt either succeeds or returns a failure that
 * says whether and how soon to repeat it. Both `download_with_retry` overloads wrap one transfer
 * in a lambda and hand it to `with_retries`, which does the counting, the pausing and the giving
 * up. The first holds the body in memory and hashes it after arrival; the second leaves transfer
 * and hashing to `download_to_file_in_stages` and turns the stage reached into the retry verdict.
 * The pause sleeps on the calling thread.
 */
#include "core/api/download.hpp"

#include <chrono>
#include <expected>
#include <functional>
#include <thread>

#include <fmt/format.h>

#include "base/tasks.hpp"
#include "base/text.hpp"
#include "core/api/client.hpp"
#include "core/api/download_file.hpp"
#include "core/api/status.hpp"
#include "platform/digest.hpp"

namespace core {

namespace {

// Counts the first try too, so at most two pauses, 600 ms together, are added to a download that
// fails.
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

// One attempt takes the shared client anew, so that a proxy changed meanwhile takes effect.
using Attempt = std::function<std::expected<void, Failure>()>;

// An answer that broke off midway has had its chance; one that never came may come next time.
Failure request_failure(HttpFailure failure) {
  const Retry retry = failure.answered() ? Retry::never : Retry::after_pause;
  return {std::move(failure.error), retry};
}

// 403 and 404 are not worth asking for again; another error status may pass.
std::optional<Failure> status_failure(long status, std::string_view url) {
  // Tested first because a 404 is an error status as well and would otherwise be repeated.
  if (is_missing(status)) return Failure{file_not_found_error(), Retry::never};
  if (is_error(status)) return Failure{status_error(status, url), Retry::after_pause};
  return std::nullopt;
}

// The loop ends only through its returns. With 503 three times it sleeps after the first and
// second failure, then returns the third one's error without sleeping again.
base::Result<void> with_retries(const Attempt& attempt) {
  for (int number = 1;; ++number) {
    auto outcome = attempt();
    if (outcome) return {};
    if (outcome.error().retry == Retry::never || number == attempts)
      return base::fail(std::move(outcome.error().error));
    if (outcome.error().retry == Retry::after_pause) std::this_thread::sleep_for(pause_after_failed_request);
  }
}

// The status stage hands over an error without the number, so a missing file is recognised by
// comparing with a freshly made one; rewording `file_not_found_error` keeps both sides in step.
bool is_missing_error(const base::Error& error) {
  return error.kind() == base::ErrorKind::Custom && error.inner() == file_not_found_error().inner();
}

bool digest_matches(std::string_view found, std::optional<std::string_view> expected) {
  return !expected || base::iequals_ascii(found, *expected);
}

}  // namespace

base::Error file_not_found_error() { return base::Error::custom("File not found"); }

base::Error wrong_digest_error(std::string_view url) {
  return base::Error::custom(fmt::format("Неверный хэш для {}", url));
}

// The task captures the view, not the bytes, so the body must stay alive and unchanged until this
// returns.
base::Result<std::string> sha1_hex_blocking(std::string_view body) {
  return base::blocking([body] { return platform::digest_hex(platform::DigestKind::sha1, body); });
}

base::Result<std::string> download_with_retry(std::string_view url, std::optional<std::string_view> expected_sha1) {
  // Built once for all attempts; the limit of 600 s applies to each attempt by itself.
  const HttpRequest request{.url = std::string(url), .timeout = request_timeout};
  std::string body;
  TRY_VOID(with_retries([&]() -> std::expected<void, Failure> {
    auto response = api_client()->send(request);
    if (!response) return std::unexpected(request_failure(std::move(response.error())));
    if (auto refused = status_failure(response->status, url)) return std::unexpected(std::move(*refused));
    if (expected_sha1) {
      auto digest = sha1_hex_blocking(response->body);
      // A digest that could not be computed ends the download, unlike one that was computed and
      // differs.
      if (!digest) return std::unexpected(Failure{std::move(digest).error(), Retry::never});
      if (!digest_matches(*digest, expected_sha1))
        return std::unexpected(Failure{wrong_digest_error(url), Retry::at_once});
    }
    // Reached only after status and digest have passed, so a rejected body never gets out.
    body = std::move(response->body);
    return {};
  }));
  return body;
}

base::Result<void> download_with_retry(HttpClient& client, std::string_view url,
                                       std::optional<std::string_view> expected_sha1,
                                       const std::filesystem::path& target, base::Flush flush,
                                       std::optional<std::uint64_t> size) {
  std::optional<ExpectedDigest> digest;
  if (expected_sha1) digest = ExpectedDigest{platform::DigestKind::sha1, std::string(*expected_sha1)};
  return with_retries([&]() -> std::expected<void, Failure> {
    // Each attempt opens its own pending file and hasher, so bytes of a failed one never mix into
    // the next.
    auto outcome = download_to_file_in_stages(client, url, target, digest, {}, flush, size);
    if (outcome) return {};
    auto& [stage, error] = outcome.error();
    switch (stage) {
      case DownloadStage::request:
        return std::unexpected(Failure{std::move(error), Retry::after_pause});
      case DownloadStage::status: {
        const Retry retry = is_missing_error(error) ? Retry::never : Retry::after_pause;
        return std::unexpected(Failure{std::move(error), retry});
      }
      case DownloadStage::digest:
        return std::unexpected(Failure{std::move(error), Retry::at_once});
      // These leave the switch for the final return, which forbids another attempt.
      case DownloadStage::file:
      case DownloadStage::body:
      case DownloadStage::write:
        break;
    }
    return std::unexpected(Failure{std::move(error), Retry::never});
  });
}

}  // namespace core
