#pragma once
// The update manifest of the launcher's web service, and the check whether it offers a newer build
// for this system.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <tuple>

#include "base/record.hpp"
#include "base/result.hpp"

namespace core {

struct PlatformRelease {
  std::string url;
  // As the manifest states it; shown to the player, never compared with the download.
  std::uint64_t size = 0;
  std::optional<std::string> sha256;

  static constexpr std::string_view record_name = "PlatformRelease";
  static constexpr auto fields() {
    return std::tuple{base::field("url", &PlatformRelease::url), base::field("size", &PlatformRelease::size),
                      base::field("sha256", &PlatformRelease::sha256, base::Presence::optional)};
  }
};

struct UpdateManifest {
  std::string version;
  std::optional<std::string> changelog;
  std::optional<std::string> release_date;
  // By system name, "windows" or "linux".
  std::map<std::string, PlatformRelease> platforms;

  static constexpr std::string_view record_name = "UpdateManifest";
  static constexpr auto fields() {
    using base::Presence;
    return std::tuple{base::field("version", &UpdateManifest::version),
                      base::field("changelog", &UpdateManifest::changelog, Presence::optional),
                      base::field("release_date", &UpdateManifest::release_date, Presence::optional),
                      base::field("platforms", &UpdateManifest::platforms)};
  }
};

struct AvailableUpdate {
  UpdateManifest manifest;
  PlatformRelease release;  // the manifest's entry for this system
};

// The newer build the manifest names for `system`, when it is newer than this one and has an entry.
std::optional<AvailableUpdate> offered_update(UpdateManifest manifest, std::string_view system);

// Fetches the manifest anew and looks for a newer build for the system this program runs on.
base::Result<std::optional<AvailableUpdate>> check_for_update();

}  // namespace core
