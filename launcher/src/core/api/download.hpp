#pragma once
// Whole files fetched with up to three attempts: the many files of a game installation and of a
// pack, side by side.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/files.hpp"
#include "base/result.hpp"
#include "core/api/client.hpp"

namespace core {

// The body of `url`, in up to three attempts, each taking the shared client anew so that a proxy
// changed meanwhile applies. 403 and 404 end at once with Custom "File not found"; a request without
// answer or with an error status is retried after 300 ms, and the last failure is a Request error;
// an answer that breaks off ends at once with Request. With `expected_sha1` (in either letter case),
// a body of another digest is fetched again at once, and the third ends with Custom
// "Неверный хэш для {url}".
base::Result<std::string> download_with_retry(std::string_view url, std::optional<std::string_view> expected_sha1);

// The same attempts through `client`, with the body streamed into a sibling of `target` instead of
// memory, as download_to_file does: renamed over it only when whole and of the expected digest, with
// no overall time limit but given up after a minute without a byte. A file that cannot be written ends
// at once, and so does an answer longer than the `size` a record gives. A batch of many files takes its
// client once, for all of them and all their attempts.
base::Result<void> download_with_retry(HttpClient& client, std::string_view url,
                                       std::optional<std::string_view> expected_sha1,
                                       const std::filesystem::path& target, base::Flush flush,
                                       std::optional<std::uint64_t> size = std::nullopt);

// The failures both kinds of download share, as the page shows them behind "Custom: ".
base::Error file_not_found_error();
base::Error wrong_digest_error(std::string_view url);

// The SHA-1 of `body` as 40 lower-case hexadecimal digits, worked out on the blocking pool.
base::Result<std::string> sha1_hex_blocking(std::string_view body);

}  // namespace core
