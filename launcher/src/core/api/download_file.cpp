/*
 * Streams a response chunk by chunk through an optional hasher into a pending file, and commits
 * that file only after the transfer, the status and the digest have passed. The public functions
 * all end in `stream_to_file` and differ in the client, the status check, the digest, the progress
 * callback and the flush they pass. Failures carry the stage they arose in; `without_stage` drops
 * it for callers that want just the error, while the functions ending in `_in_stages` keep it.
 */
#include "core/api/download_file.hpp"

#include <chrono>
#include <cstdlib>
#include <functional>

#include <fmt/format.h>

#include "base/files.hpp"
#include "base/text.hpp"
#include "core/api/client.hpp"
#include "core/api/download.hpp"
#include "core/api/status.hpp"

namespace core {

namespace {

// A large file on a slow line may take any time; one that stops arriving is given up.
constexpr auto stall_limit = std::chrono::seconds(60);

using StatusCheck = std::function<base::Result<void>(long status)>;

// The size the server announced, when the bytes received will add up to it.
std::uint64_t announced_size(const HttpResponse& head) {
  // The length header counts packed bytes but the chunks are counted unpacked: 1000 announced
  // bytes that unpack to 4000 would show progress of 400 %. Zero tells the callback that the size
  // is unknown.
  if (!head.header("content-encoding").empty()) return 0;
  // An empty text parses as 0, so a missing length also reads as unknown.
  return std::strtoull(head.header("content-length").c_str(), nullptr, 10);
}

// The digest comes by pointer, null for none: a disengaged optional made at a call site has GCC, under the
// thread sanitizer's instrumentation, warn that its string may be destroyed uninitialised.
std::expected<void, DownloadFailure> stream_to_file(HttpClient& client, std::string_view url,
                                                    const std::filesystem::path& target, const ExpectedDigest* expected,
                                                    const StatusCheck& accept_status,
                                                    const DownloadProgressCallback& progress, base::Flush flush,
                                                    std::optional<std::uint64_t> size = std::nullopt) {
  const auto failed = [](DownloadStage stage, base::Error error) {
    return std::unexpected(DownloadFailure{stage, std::move(error)});
  };
  // A bare file name has no parent path, and there is then no folder to create.
  if (target.has_parent_path())
    if (auto created = base::create_folders(target.parent_path()); !created)
      return failed(DownloadStage::file, std::move(created).error());
  // Every return before the commit leaves this file uncommitted, which is what keeps an existing
  // target untouched.
  auto file = base::PendingFile::create(target);
  if (!file) return failed(DownloadStage::file, std::move(file).error());
  // Engaged exactly when `expected` is not null; the digest check below dereferences it on that
  // ground.
  std::optional<platform::Hasher> hasher;
  if (expected) hasher.emplace(expected->kind);
  std::uint64_t downloaded = 0;
  // Keeps the stage and error of a failure raised inside the sink, since the client's own failure
  // type has no stage for a refused status or a failed write.
  std::optional<DownloadFailure> refused;

  const auto write_chunk = [&](const HttpResponse& head, std::string_view chunk) -> base::Result<void> {
    // The head is complete before the first chunk, so an error page is refused before any of its
    // bytes are hashed or written.
    if (auto status = accept_status(head.status); !status) {
      refused = DownloadFailure{DownloadStage::status, status.error()};
      return status;
    }
    if (hasher) hasher->update(chunk);
    if (auto wrote = file->write(chunk); !wrote) {
      refused = DownloadFailure{DownloadStage::write, wrote.error()};
      return wrote;
    }
    // Added after the write, so progress counts only bytes the file has accepted.
    downloaded += chunk.size();
    if (progress) progress(downloaded, announced_size(head));
    return {};
  };
  // Zero lifts the overall limit, where an unset timeout would leave the client's own in force. A
  // 2 GB file at 500 KB/s takes over an hour and goes through, while a transfer silent for 60 s
  // ends.
  const HttpRequest request{.url = std::string(url),
                            .timeout = std::chrono::milliseconds::zero(),
                            .stall_limit = stall_limit,
                            .body_limit = size};
  const auto response = client.stream(request, write_chunk);
  // Must come before the look at `response`: a failing sink also fails the request, and a full
  // disk would otherwise be reported as a broken transfer.
  if (refused) return std::unexpected(std::move(*refused));
  if (!response)
    return failed(response.error().answered() ? DownloadStage::body : DownloadStage::request, response.error().error);
  // An empty body never calls the sink, so its status is first checked here; without this a
  // bodiless 404 would be committed as an empty file.
  if (auto status = accept_status(response->status); !status) return failed(DownloadStage::status, status.error());
  if (expected && !base::iequals_ascii(hasher->finish_hex(), expected->hex))
    return failed(DownloadStage::digest, wrong_digest_error(url));
  // Comes last because it puts the new file in place of the target; its failure counts as a failed
  // write.
  if (auto committed = file->commit(flush); !committed) return failed(DownloadStage::write, committed.error());
  return {};
}

// Points into the caller's optional, which must outlive the download; the callers here pass it
// straight into a call that blocks until the end.
const ExpectedDigest* digest_of(const std::optional<ExpectedDigest>& expected) {
  return expected ? &*expected : nullptr;
}

base::Result<void> without_stage(std::expected<void, DownloadFailure> outcome) {
  if (!outcome) return base::fail(std::move(outcome.error().error));
  return {};
}

// The check keeps a view of `url`, so it must not outlive the caller's text. Missing files are
// tested first, since 404 is no success either and would get the general status error. Anything
// outside the success range is refused, not just error statuses.
StatusCheck refusing_error_status(std::string_view url) {
  return [url](long status) -> base::Result<void> {
    if (is_missing(status)) return base::fail(file_not_found_error());
    if (!is_success(status)) return base::fail(status_error(status, url));
    return {};
  };
}

}  // namespace

base::Result<void> download_to_file(std::string_view url, const std::filesystem::path& target,
                                    const std::optional<ExpectedDigest>& expected,
                                    const DownloadProgressCallback& progress, base::Flush flush) {
  // The temporary shared pointer lives until the whole expression ends, so the client survives the
  // download even if `reset_api_client` drops the cached one meanwhile.
  return download_to_file(*api_client(), url, target, expected, progress, flush);
}

base::Result<void> download_to_file(HttpClient& client, std::string_view url, const std::filesystem::path& target,
                                    const std::optional<ExpectedDigest>& expected,
                                    const DownloadProgressCallback& progress, base::Flush flush) {
  return without_stage(
      stream_to_file(client, url, target, digest_of(expected), refusing_error_status(url), progress, flush));
}

std::expected<void, DownloadFailure> download_to_file_in_stages(std::string_view url,
                                                                const std::filesystem::path& target,
                                                                const std::optional<ExpectedDigest>& expected,
                                                                const DownloadProgressCallback& progress,
                                                                base::Flush flush) {
  return download_to_file_in_stages(*api_client(), url, target, expected, progress, flush);
}

std::expected<void, DownloadFailure> download_to_file_in_stages(HttpClient& client, std::string_view url,
                                                                const std::filesystem::path& target,
                                                                const std::optional<ExpectedDigest>& expected,
                                                                const DownloadProgressCallback& progress,
                                                                base::Flush flush, std::optional<std::uint64_t> size) {
  // `size` becomes the request's body limit and is an upper bound only: with 1000 given, byte 1001
  // ends the transfer, while a shorter body is left for the digest to catch.
  return stream_to_file(client, url, target, digest_of(expected), refusing_error_status(url), progress, flush, size);
}

// Has no case of its own for missing files, so a 404 keeps its status and URL in the error.
base::Result<void> download_to_file_refusing_status(std::string_view url, const std::filesystem::path& target) {
  const auto accept_status = [&](long status) -> base::Result<void> {
    if (!is_success(status)) return base::fail(status_error(status, url));
    return {};
  };
  return without_stage(stream_to_file(*api_client(), url, target, nullptr, accept_status, {}, base::Flush::to_disk));
}

base::Result<void> download_to_file_telling_status(std::string_view label, std::string_view url,
                                                   const std::filesystem::path& target,
                                                   const std::optional<ExpectedDigest>& expected) {
  const auto accept_status = [&](long status) -> base::Result<void> {
    if (!is_success(status))
      return base::fail(base::Error::custom(fmt::format("{}: HTTP {}", label, status_text(status))));
    return {};
  };
  return without_stage(
      stream_to_file(*api_client(), url, target, digest_of(expected), accept_status, {}, base::Flush::to_disk));
}

base::Result<void> download_body_to_file(HttpClient& client, std::string_view url,
                                         const std::filesystem::path& target) {
  // With every status accepted and no digest, an error page also lands in the target; only a
  // failed transfer or file operation makes this fail.
  const auto any_status = [](long) -> base::Result<void> { return {}; };
  return without_stage(stream_to_file(client, url, target, nullptr, any_status, {}, base::Flush::left_to_system));
}

}  // namespace core
