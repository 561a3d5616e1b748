#include "core/authlib_injector/agent.hpp"

#include <fmt/format.h>

#include "base/files.hpp"
#include "base/record.hpp"
#include "base/text.hpp"
#include "config/data_root.hpp"
#include "config/services.hpp"
#include "core/api/client.hpp"
#include "core/api/download_file.hpp"
#include "core/api/fetch_json.hpp"

namespace core::authlib_injector {

namespace {

// The release record tells no size; the agent is a few hundred kilobytes, and an answer that goes on
// past this is no agent.
constexpr std::uint64_t agent_size_limit = 16 * 1024 * 1024;

struct Checksums {
  std::string sha256;
  static constexpr std::string_view record_name = "Checksums";
  static constexpr auto fields() {
    return std::tuple{base::field("sha256", &Checksums::sha256, base::Presence::optional)};
  }
};

// The release service's latest.json, of which only the address and its digest matter here.
struct Release {
  std::string download_url;
  Checksums checksums;
  static constexpr std::string_view record_name = "Release";
  static constexpr auto fields() {
    return std::tuple{base::field("download_url", &Release::download_url, base::Presence::optional),
                      base::field("checksums", &Release::checksums, base::Presence::optional)};
  }
};

base::Result<Release> latest_release() {
  const auto metadata = TRY(
      get_json_labelled("authlib-injector", {.url = config::service("authlib_injector") + "/artifact/latest.json"}));
  auto release = base::read_record<Release>(metadata);
  if (!release)
    return base::fail(
        base::Error::custom("authlib-injector: метаданные выпуска не читаются: " + release.error().inner()));
  if (release->download_url.empty() || release->checksums.sha256.empty())
    return base::fail(base::Error::custom("authlib-injector: в метаданных выпуска нет адреса или SHA-256"));
  return std::move(*release);
}

// A jar is bytes, not text: it is hashed as it lies on the disk.
bool has_digest(const std::filesystem::path& file, std::string_view sha256) {
  if (sha256.empty() || !base::path_exists(file)) return false;
  const auto digest = base::file_digest_hex(platform::DigestKind::sha256, file);
  return digest && *digest == base::to_lower(sha256);
}

// The origin of an address: its scheme and host, with the port, without the path.
std::string_view origin_of(std::string_view address) {
  const auto scheme_end = address.find("://");
  if (scheme_end == std::string_view::npos) return {};
  return address.substr(0, address.find('/', scheme_end + 3));
}

// The jar comes from the release service's own host, whatever address its record names.
base::Result<void> check_download_address(std::string_view address) {
  const auto address_of_service = config::service("authlib_injector");
  const auto service = origin_of(address_of_service);
  if (service.empty() || !address.starts_with(service) || address.substr(service.size()).find('/') != 0)
    return base::fail(base::Error::custom(
        fmt::format("authlib-injector: адрес загрузки не на сервере выпусков ({}): {}", service, address)));
  return {};
}

// The digest of the kept jar as its release gave it, written beside the jar once the jar is whole, so
// that a launch with the agent in place needs no request.
std::filesystem::path digest_record(const std::filesystem::path& jar) {
  auto record = jar;
  record += ".sha256";
  return record;
}

bool kept_whole(const std::filesystem::path& jar) {
  const auto recorded = base::read_file(digest_record(jar));
  return recorded && has_digest(jar, base::trim(*recorded));
}

}  // namespace

base::Result<std::filesystem::path> ensure_agent() {
  const auto jar = config::data_root_dir() / "bin" / "authlib-injector.jar";
  if (kept_whole(jar)) return jar;
  const auto release = TRY(latest_release());
  if (!has_digest(jar, release.checksums.sha256)) {
    TRY_VOID(check_download_address(release.download_url));
    TRY_VOID(base::create_folders(jar.parent_path()));
    const auto fetched =
        download_to_file_in_stages(*api_client(), release.download_url, jar,
                                   ExpectedDigest{platform::DigestKind::sha256, release.checksums.sha256}, {},
                                   base::Flush::to_disk, agent_size_limit);
    if (!fetched) return base::fail(fetched.error().error);
  }
  TRY_VOID(base::replace_file(digest_record(jar), base::to_lower(release.checksums.sha256)));
  return jar;
}

std::string elyby_server() { return config::service("elyby_auth") + "/api/authlib-injector"; }

}  // namespace core::authlib_injector
