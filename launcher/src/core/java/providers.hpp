#pragma once
// The runtime providers' listings as the launcher reads them: the newest package of a major version,
// the builds offered for a choice, and the sources a runtime may be downloaded from.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.hpp"
#include "base/record.hpp"

namespace core::java {

// Where the providers answer and which addresses a runtime may come from; services.json gives them,
// tests give their own.
struct Providers {
  std::string adoptium;                       // origin of the Adoptium assets service
  std::string zulu;                           // origin of the Azul metadata service
  std::vector<std::string> download_sources;  // address prefixes, such as "https://cdn.example/"

  static Providers configured();
};

// A downloadable runtime archive.
struct RuntimePackage {
  std::string link;
  std::string name;        // the archive's file name; its ending decides how it is unpacked
  std::uint64_t size = 0;  // 0 when unknown
  std::string sha256;      // empty when the provider gives none
};

struct JavaBuildOption {
  std::string id;
  std::string label;
  std::string download_url;
  std::string archive_name;
  std::optional<std::string> sha256;

  static constexpr std::string_view record_name = "JavaBuildOption";
  static constexpr auto fields() {
    using R = JavaBuildOption;
    return std::tuple{base::field("id", &R::id), base::field("label", &R::label),
                      base::field("download_url", &R::download_url), base::field("archive_name", &R::archive_name),
                      base::field("sha256", &R::sha256, base::Presence::optional, base::Absent::omitted)};
  }
};

// The values this system's runtimes are asked for by: its name, and the architecture and archive
// type in each provider's words.
struct RuntimeTarget {
  std::string os;
  std::string adoptium_architecture;
  std::string zulu_architecture;
  std::string zulu_archive_type;

  static RuntimeTarget of_this_system();
};

std::string adoptium_latest_path(std::uint32_t major, std::string_view vendor, const RuntimeTarget& target);
std::string adoptium_releases_path(std::uint32_t major, std::string_view vendor, const RuntimeTarget& target);
std::string zulu_latest_path(std::uint32_t major, const RuntimeTarget& target);
std::string zulu_listing_path(std::uint32_t major, const RuntimeTarget& target);

// The package of the first asset of a latest-release answer, when it is usable.
std::optional<RuntimePackage> adoptium_latest_package(const base::Json& answer);
// The first package of a Zulu answer that has an address and a plain file name.
std::optional<RuntimePackage> zulu_latest_package(const base::Json& answer);

// Every binary of every release that is a JRE for `target`, named after `vendor`.
std::vector<JavaBuildOption> adoptium_build_options(const base::Json& releases, std::string_view vendor,
                                                    const RuntimeTarget& target);
// Every Zulu package with an address, except the CRaC and JavaFX bundles.
std::vector<JavaBuildOption> zulu_build_options(const base::Json& packages);

// Letters, digits, ".", "-" and "_" stay; every other character becomes "_"; nothing left gives "build".
std::string sanitize_build_id(std::string_view text);

// True when the lower-cased address begins with one of the lower-cased source prefixes.
bool is_allowed_download_url(std::string_view url, const std::vector<std::string>& sources);

// The provider names the settings and the pages use, lower-cased: "zulu", "microsoft" or anything
// else for Adoptium's own builds.
enum class Provider { adoptium, microsoft, zulu };
Provider provider_named(std::string_view name);

}  // namespace core::java
