#include "core/game/install/manifest.hpp"

#include <fmt/format.h>

#include "config/services.hpp"
#include "core/api/client.hpp"
#include "core/api/fetch_json.hpp"
#include "core/game/install/version_record.hpp"

namespace core::game {

namespace {

constexpr std::string_view manifest_label = "Minecraft version manifest";

std::string manifest_url() { return config::service("game_meta") + "/mc/game/version_manifest_v2.json"; }

base::Result<base::Json> fetch_manifest() { return get_json_labelled(manifest_label, {.url = manifest_url()}); }

}  // namespace

base::Result<base::Json> fetch_vanilla_versions() {
  auto response = api_client()->send({.url = manifest_url()});
  if (!response) {
    if (response.error().answered()) return base::fail(std::move(response.error().error));
    return base::fail(base::Error::message(response.error().error.inner()));
  }
  return fetch_json_labelled(manifest_label, *response);
}

base::Result<base::Json> fetch_version_json(std::string_view version_id) {
  const auto manifest = TRY(fetch_manifest());
  if (!manifest.is_object() || !manifest.contains("versions") || !manifest["versions"].is_array())
    return base::fail(base::Error::custom("Invalid version manifest"));
  for (const auto& entry : manifest["versions"]) {
    if (!entry.is_object() || !entry.contains("id") || !entry["id"].is_string() ||
        entry["id"].get_ref<const std::string&>() != version_id)
      continue;
    if (!entry.contains("url") || !entry["url"].is_string())
      return base::fail(base::Error::custom("Missing version URL in manifest"));
    return get_json_labelled(fmt::format("Minecraft {}", version_id), {.url = entry["url"].get<std::string>()});
  }
  return base::fail(base::Error::custom(fmt::format("Version {} not found in manifest", version_id)));
}

base::Result<std::string> install_version(std::string_view version_id) {
  const auto document = TRY(fetch_version_json(version_id));
  TRY_VOID(save_version_json(version_id, document));
  return std::string(version_id);
}

}  // namespace core::game
