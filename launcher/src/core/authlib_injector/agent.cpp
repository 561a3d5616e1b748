#include "core/authlib_injector/agent.hpp"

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
  if (!base::path_exists(file)) return false;
  const auto digest = base::file_digest_hex(platform::DigestKind::sha256, file);
  return digest && *digest == base::to_lower(sha256);
}

}  // namespace

base::Result<std::filesystem::path> ensure_agent() {
  const auto jar = config::data_root_dir() / "bin" / "authlib-injector.jar";
  const auto release = TRY(latest_release());
  if (has_digest(jar, release.checksums.sha256)) return jar;
  TRY_VOID(base::create_folders(jar.parent_path()));
  const auto fetched = download_to_file_in_stages(
      *api_client(), release.download_url, jar, ExpectedDigest{platform::DigestKind::sha256, release.checksums.sha256},
      {}, base::Flush::to_disk, agent_size_limit);
  if (!fetched) return base::fail(fetched.error().error);
  return jar;
}

std::string elyby_server() { return config::service("elyby_auth") + "/api/authlib-injector"; }

}  // namespace core::authlib_injector
