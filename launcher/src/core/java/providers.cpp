#include "core/java/providers.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "base/paths.hpp"
#include "base/text.hpp"
#include "config/services.hpp"
#include "platform/system.hpp"

namespace core::java {

namespace {

const base::Json* member(const base::Json& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  const auto found = object.find(std::string(key));
  return found == object.end() ? nullptr : &*found;
}

std::uint64_t size_member(const base::Json& object, std::string_view key) {
  const auto* value = member(object, key);
  if (value == nullptr || !value->is_number_integer()) return 0;
  // Values built in code are signed even when they are not negative.
  if (value->is_number_unsigned()) return value->get<std::uint64_t>();
  return static_cast<std::uint64_t>(std::max<std::int64_t>(value->get<std::int64_t>(), 0));
}

std::string digest_member(const base::Json& object, std::string_view key) {
  const auto digest = base::text_at(object, key);
  return digest.size() == 64 && base::from_hex(digest) ? digest : std::string();
}

bool text_is(const base::Json& object, std::string_view key, std::string_view expected) {
  return base::find_text(object, key) == expected;
}

}  // namespace

Providers Providers::configured() {
  return {config::service("adoptium_api"), config::service("zulu_api"), config::service_list("java_download_sources")};
}

RuntimeTarget RuntimeTarget::of_this_system() {
  const std::string os(platform::system_name());
  // Azul packs its Windows runtimes as ZIP archives and the others as tarballs.
  return {os, "x64", "x86_64", os == "windows" ? "zip" : "tar.gz"};
}

std::string adoptium_latest_path(std::uint32_t major, std::string_view vendor, const RuntimeTarget& target) {
  return fmt::format("/v3/assets/latest/{}/hotspot?architecture={}&image_type=jre&os={}&vendor={}", major,
                     target.adoptium_architecture, target.os, base::percent_encode(vendor));
}

std::string adoptium_releases_path(std::uint32_t major, std::string_view vendor, const RuntimeTarget& target) {
  return fmt::format("/v3/assets/feature_releases/{}/ga?architecture={}&image_type=jre&os={}&vendor={}", major,
                     target.adoptium_architecture, target.os, base::percent_encode(vendor));
}

std::string zulu_latest_path(std::uint32_t major, const RuntimeTarget& target) {
  return fmt::format(
      "/metadata/v1/zulu/packages/?java_version={}&os={}&arch={}&archive_type={}&java_package_type=jre&latest=true",
      major, target.os, target.zulu_architecture, target.zulu_archive_type);
}

std::string zulu_listing_path(std::uint32_t major, const RuntimeTarget& target) {
  return fmt::format(
      "/metadata/v1/zulu/packages/?java_version={}&os={}&arch={}&archive_type={}&java_package_type=jre&page_size=80",
      major, target.os, target.zulu_architecture, target.zulu_archive_type);
}

std::optional<RuntimePackage> adoptium_latest_package(const base::Json& answer) {
  if (!answer.is_array() || answer.empty()) return std::nullopt;
  const auto* binary = member(answer.front(), "binary");
  const auto* package = binary ? member(*binary, "package") : nullptr;
  if (package == nullptr) return std::nullopt;
  auto link = base::find_text(*package, "link");
  auto name = base::find_text(*package, "name");
  if (!link || !name || !base::is_plain_name(*name)) return std::nullopt;
  return RuntimePackage{std::move(*link), std::move(*name), size_member(*package, "size"),
                        digest_member(*package, "checksum")};
}

std::optional<RuntimePackage> zulu_latest_package(const base::Json& answer) {
  if (!answer.is_array()) return std::nullopt;
  for (const auto& package : answer) {
    auto link = base::find_text(package, "download_url");
    auto name = base::find_text(package, "name");
    if (link && name && base::is_plain_name(*name))
      return RuntimePackage{std::move(*link), std::move(*name), 0, digest_member(package, "sha256_hash")};
  }
  return std::nullopt;
}

std::vector<JavaBuildOption> adoptium_build_options(const base::Json& releases, std::string_view vendor,
                                                    const RuntimeTarget& target) {
  std::vector<JavaBuildOption> options;
  if (!releases.is_array()) return options;
  for (const auto& release : releases) {
    const std::string release_name = base::find_text(release, "release_name").value_or("unknown");
    const auto* binaries = member(release, "binaries");
    if (binaries == nullptr || !binaries->is_array()) continue;
    for (const auto& binary : *binaries) {
      if (!text_is(binary, "os", target.os) || !text_is(binary, "architecture", target.adoptium_architecture) ||
          !text_is(binary, "image_type", "jre"))
        continue;
      const auto* package = member(binary, "package");
      if (package == nullptr) continue;
      auto link = base::find_text(*package, "link");
      auto name = base::find_text(*package, "name");
      if (!link || !name) continue;
      const std::string digest = digest_member(*package, "checksum");
      options.push_back({sanitize_build_id(fmt::format("{}_{}", vendor, release_name)),
                         fmt::format("{} ({})", release_name, vendor), std::move(*link), std::move(*name),
                         digest.empty() ? std::nullopt : std::optional(digest)});
    }
  }
  return options;
}

std::vector<JavaBuildOption> zulu_build_options(const base::Json& packages) {
  std::vector<JavaBuildOption> options;
  if (!packages.is_array()) return options;
  for (const auto& package : packages) {
    const std::string name = base::text_at(package, "name");
    if (name.find("crac") != std::string::npos || name.find("-fx-") != std::string::npos) continue;
    auto link = base::find_text(package, "download_url");
    if (!link) continue;
    const auto* version = member(package, "java_version");
    const std::string label =
        version ? fmt::format("Zulu {} — {}", base::to_compact(*version), name) : fmt::format("Zulu {}", name);
    const std::string digest = digest_member(package, "sha256_hash");
    options.push_back({sanitize_build_id("zulu_" + base::replace_all(name, ".", "_")), label, std::move(*link), name,
                       digest.empty() ? std::nullopt : std::optional(digest)});
  }
  return options;
}

std::string sanitize_build_id(std::string_view text) {
  std::string id;
  std::size_t offset = 0;
  while (offset < text.size()) {
    const char32_t c = base::next_code_point(text, offset);
    const bool kept =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '_';
    id += kept ? static_cast<char>(c) : '_';
  }
  return id.empty() ? "build" : id;
}

bool is_allowed_download_url(std::string_view url, const std::vector<std::string>& sources) {
  const std::string lowered = base::to_lower(url);
  for (const auto& source : sources) {
    const std::string prefix = base::to_lower(source);
    if (!prefix.empty() && lowered.starts_with(prefix)) return true;
  }
  return false;
}

Provider provider_named(std::string_view name) {
  const std::string lowered = base::to_lower(name);
  if (lowered == "zulu") return Provider::zulu;
  if (lowered == "microsoft") return Provider::microsoft;
  return Provider::adoptium;
}

}  // namespace core::java
