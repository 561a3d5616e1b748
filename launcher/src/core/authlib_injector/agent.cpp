#include "core/authlib_injector/agent.hpp"

#include "base/files.hpp"
#include "base/text.hpp"
#include "config/data_root.hpp"
#include "config/services.hpp"
#include "core/api/download_file.hpp"
#include "core/api/fetch_json.hpp"

namespace core::authlib_injector {

namespace {

struct Release {
  std::string download_url;
  std::string sha256;
};

base::Result<Release> latest_release() {
  const auto metadata = TRY(
      get_json_labelled("authlib-injector", {.url = config::service("authlib_injector") + "/artifact/latest.json"}));
  const auto url = metadata.value("download_url", std::string());
  const auto checksums = metadata.value("checksums", base::Json::object());
  const auto sha256 = checksums.is_object() ? checksums.value("sha256", std::string()) : std::string();
  if (url.empty() || sha256.empty())
    return base::fail(base::Error::custom("authlib-injector: в метаданных выпуска нет адреса или SHA-256"));
  return Release{url, sha256};
}

bool has_digest(const std::filesystem::path& file, std::string_view sha256) {
  const auto bytes = base::read_text_if_exists(file);
  return bytes && *bytes &&
         base::to_lower(platform::digest_hex(platform::DigestKind::sha256, **bytes)) == base::to_lower(sha256);
}

}  // namespace

base::Result<std::filesystem::path> ensure_agent() {
  const auto jar = config::data_root_dir() / "bin" / "authlib-injector.jar";
  const auto release = TRY(latest_release());
  if (has_digest(jar, release.sha256)) return jar;
  TRY_VOID(base::create_folders(jar.parent_path()));
  TRY_VOID(download_to_file(release.download_url, jar, ExpectedDigest{platform::DigestKind::sha256, release.sha256}));
  return jar;
}

std::string elyby_server() { return config::service("elyby_auth") + "/api/authlib-injector"; }

}  // namespace core::authlib_injector
