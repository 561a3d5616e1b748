#pragma once
// Files streamed straight to disk, for downloads too large to hold in memory (runtimes, packs,
// updates). A file appears under its name only once it is whole and its digest is right.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/files.hpp"
#include "base/result.hpp"
#include "core/api/client.hpp"
#include "platform/digest.hpp"

namespace core {

struct ExpectedDigest {
  platform::DigestKind kind;
  std::string hex;  // either letter case
};

// Bytes received so far, and the whole size when the server told it (else 0).
using DownloadProgressCallback = std::function<void(std::uint64_t downloaded, std::uint64_t total)>;

// Streams `url` into a sibling of `target`, hashing on the way, and renames it over `target` only when
// the status and the digest are right. On any failure the sibling is removed and an existing `target`
// stays as it was. 403 and 404 fail with Custom "File not found", another error status or a broken
// transfer with Request, a wrong digest with Custom "Неверный хэш для {url}".
base::Result<void> download_to_file(std::string_view url, const std::filesystem::path& target,
                                    const std::optional<ExpectedDigest>& expected,
                                    const DownloadProgressCallback& progress = {},
                                    base::Flush flush = base::Flush::to_disk);
// The same through another client than the shared one.
base::Result<void> download_to_file(HttpClient& client, std::string_view url, const std::filesystem::path& target,
                                    const std::optional<ExpectedDigest>& expected,
                                    const DownloadProgressCallback& progress = {},
                                    base::Flush flush = base::Flush::to_disk);

// How far a failed download got, for the callers that word each failure of their own.
enum class DownloadStage {
  request,  // no answer came
  status,   // the answer's status was refused
  digest,   // the whole body had another digest
  file,     // the sibling could not be created
  body,     // the answer broke off
  write,    // the sibling could not be written
};

struct DownloadFailure {
  DownloadStage stage;
  base::Error error;
};

// download_to_file, telling how far it got when it fails.
std::expected<void, DownloadFailure> download_to_file_in_stages(std::string_view url,
                                                                const std::filesystem::path& target,
                                                                const std::optional<ExpectedDigest>& expected,
                                                                const DownloadProgressCallback& progress = {},
                                                                base::Flush flush = base::Flush::to_disk);
// Through `client`; with the `size` a record gives, an answer longer than that fails as it passes it.
std::expected<void, DownloadFailure> download_to_file_in_stages(HttpClient& client, std::string_view url,
                                                                const std::filesystem::path& target,
                                                                const std::optional<ExpectedDigest>& expected,
                                                                const DownloadProgressCallback& progress = {},
                                                                base::Flush flush = base::Flush::to_disk,
                                                                std::optional<std::uint64_t> size = std::nullopt);

// The same, with every error status a Request error: "HTTP status client error (404 Not Found) for url (…)".
base::Result<void> download_to_file_refusing_status(std::string_view url, const std::filesystem::path& target);

// The same for a file the user asked for by hand, whose page tells the status in words: an error status
// fails with Custom "{label}: HTTP 404 Not Found".
base::Result<void> download_to_file_telling_status(std::string_view label, std::string_view url,
                                                   const std::filesystem::path& target,
                                                   const std::optional<ExpectedDigest>& expected);

// Whatever body answers `url`, whatever its status, into `target` through `client`: for an archive
// whose own reading tells whether it is one.
base::Result<void> download_body_to_file(HttpClient& client, std::string_view url, const std::filesystem::path& target);

}  // namespace core
