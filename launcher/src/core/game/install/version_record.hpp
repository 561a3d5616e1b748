#pragma once
// The game version record: versions/<id>/<id>.json under the data root, as the installs write it and
// the game-files download and the launch read it.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.hpp"
#include "base/record.hpp"
#include "base/result.hpp"

namespace core::game {

struct Library {
  std::string name;  // a Maven coordinate
  std::optional<base::Json> downloads;
  std::optional<std::string> url;  // a Maven repository's base address
  std::optional<std::vector<base::Json>> rules;
  std::optional<base::Json> natives;

  static constexpr std::string_view record_name = "Library";
  static constexpr auto fields() {
    using R = Library;
    using base::Presence;
    return std::tuple{base::field("name", &R::name), base::field("downloads", &R::downloads, Presence::optional),
                      base::field("url", &R::url, Presence::optional),
                      base::field("rules", &R::rules, Presence::optional),
                      base::field("natives", &R::natives, Presence::optional)};
  }
};

struct JavaVersion {
  std::uint32_t majorVersion = 0;
  std::optional<std::string> component;

  static constexpr std::string_view record_name = "JavaVersion";
  static constexpr auto fields() {
    using R = JavaVersion;
    return std::tuple{base::field("majorVersion", &R::majorVersion),
                      base::field("component", &R::component, base::Presence::optional)};
  }
};

struct VersionInfo {
  std::optional<std::string> id;
  std::optional<std::string> inheritsFrom;
  std::optional<std::string> type;
  std::optional<std::string> mainClass;
  std::optional<std::string> minecraftArguments;
  std::optional<base::Json> arguments;
  std::vector<Library> libraries;
  std::optional<base::Json> assetIndex;
  std::optional<std::string> assets;
  std::optional<base::Json> downloads;
  std::optional<JavaVersion> javaVersion;
  std::vector<Library> mavenFiles;

  static constexpr std::string_view record_name = "VersionInfo";
  static constexpr auto fields() {
    using R = VersionInfo;
    using base::Presence;
    return std::tuple{base::field("id", &R::id, Presence::optional),
                      base::field("inheritsFrom", &R::inheritsFrom, Presence::optional),
                      base::field("type", &R::type, Presence::optional),
                      base::field("mainClass", &R::mainClass, Presence::optional),
                      base::field("minecraftArguments", &R::minecraftArguments, Presence::optional),
                      base::field("arguments", &R::arguments, Presence::optional),
                      base::field("libraries", &R::libraries, Presence::optional),
                      base::field("assetIndex", &R::assetIndex, Presence::optional),
                      base::field("assets", &R::assets, Presence::optional),
                      base::field("downloads", &R::downloads, Presence::optional),
                      base::field("javaVersion", &R::javaVersion, Presence::optional),
                      base::field("mavenFiles", &R::mavenFiles, Presence::optional)};
  }
};

base::Result<VersionInfo> read_version_info(std::string_view text);
base::Result<Library> library_from_json(const base::Json& value);

// versions/<id>/<id>.json under the data root; an id that is not a plain name names no version.
std::optional<std::filesystem::path> version_json_path(std::string_view id);
std::optional<std::filesystem::path> version_folder(std::string_view id);

// The one writer of version records: two-space pretty JSON, keys in byte order, replaced whole.
base::Result<void> save_version_json(std::string_view id, const base::Json& document);

// A version record as a plain JSON value; nullopt when there is none.
base::Result<std::optional<base::Json>> load_version_json(std::string_view id);

struct ChainLink {
  std::string id;
  base::Json document;
  VersionInfo record;
};

// The requested version and each parent its inheritsFrom names, as far as their records exist. A
// chain that comes back to a version already on it is refused, as it would never end.
base::Result<std::vector<ChainLink>> read_version_chain(std::string_view id);

// The error for an inheritsFrom chain that comes back on itself.
base::Error inheritance_cycle_error(const std::vector<std::string>& walked, std::string_view again);

}  // namespace core::game
