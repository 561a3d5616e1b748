#include "core/updater/manifest.hpp"

#include "core/api/web_service.hpp"
#include "core/updater/version.hpp"
#include "platform/system.hpp"

namespace core {

std::optional<AvailableUpdate> offered_update(UpdateManifest manifest, std::string_view system) {
  if (!is_newer_version(manifest.version, current_launcher_version)) return std::nullopt;
  const auto entry = manifest.platforms.find(std::string(system));
  if (entry == manifest.platforms.end()) return std::nullopt;
  PlatformRelease release = entry->second;
  return AvailableUpdate{std::move(manifest), std::move(release)};
}

base::Result<std::optional<AvailableUpdate>> check_for_update() {
  auto manifest = TRY(fetch_web_service_document<UpdateManifest>("/launcher/version.json"));
  return offered_update(std::move(manifest), platform::system_name());
}

}  // namespace core
