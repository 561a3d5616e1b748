/*
 * Gathers an instance's records into one JSON manifest and writes such a manifest back into
 * another folder. Both directions share the member names and the list of content folders, so a
 * change to one needs the same change in the other. Building leaves out optional parts it cannot
 * read, but a broken instance.json stops it. Applying writes part after part and returns at the
 * first failed write, with the instance record coming last.
 */
#include "core/modpack/manifest.hpp"

#include <chrono>

#include "base/files.hpp"
#include "base/record.hpp"
#include "config/record_files.hpp"
#include "core/instance/content_meta.hpp"
#include "core/modpack/index.hpp"
#include "core/modpack/new_instance.hpp"
#include "core/mods/content.hpp"
#include "core/updater/version.hpp"

namespace core::modpack {

namespace {

// These names serve as keys under contentMeta and as stems of file names: "mods" stands for
// .data/mods_meta.json. Other keys in a manifest are ignored.
constexpr std::string_view content_folders[] = {"mods", "resourcepacks", "shaderpacks"};

fs::path meta_file(const fs::path& folder, std::string_view content) {
  return folder / ".data" / (std::string(content) + "_meta.json");
}

// A file that is there and holds JSON; anything else counts as absent.
std::optional<base::Json> json_file(const fs::path& path) {
  const auto text = base::read_text_if_exists(path);
  // Two layers are tested: the read itself may have failed, or it succeeded and found no file.
  if (!text || !*text) return std::nullopt;
  auto parsed = base::parse_json(**text);
  if (!parsed) return std::nullopt;
  return std::move(parsed->value);
}

std::uint64_t unix_now() {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  // A clock set before 1970 gives 0; the negative count would otherwise wrap to a huge unsigned
  // number.
  return now.count() < 0 ? 0 : std::chrono::duration_cast<std::chrono::seconds>(now).count();
}

base::Result<void> write_json(const fs::path& path, const base::Json& value) {
  return base::replace_file(path, base::to_pretty(value));
}

}  // namespace

base::Result<base::Json> build_pack_manifest(const fs::path& folder, const std::vector<std::string>& selected) {
  base::Json meta = base::Json::object();
  for (const auto content : content_folders) {
    base::Json map = base::Json::object();
    for (const auto& [name, record] : mods::read_meta(meta_file(folder, content)))
      map[name] = base::to_json_value(record);
    // The key is set even for an empty map, and apply_pack_manifest takes an empty map as a
    // request to remove the file.
    meta[std::string(content)] = std::move(map);
  }
  base::Json instance = base::Json::object();
  // A missing instance.json leaves an empty object in the manifest, while one that cannot be read
  // or parsed is an error.
  if (const auto text = TRY(base::read_text_if_exists(folder / "instance.json"))) {
    auto parsed = base::parse_json(*text);
    if (!parsed) return base::fail(base::Error::json(parsed.error().inner()));
    instance = without_local_paths(std::move(parsed->value));
  }
  base::Json manifest = {
      {"contentMeta", std::move(meta)},  {"exportedAtUnix", unix_now()}, {"formatVersion", 2},
      {"instance", std::move(instance)}, {"kind", "velkpack"},           {"launcherVersion", current_launcher_version},
      {"selectedFolders", selected}};
  if (auto world = json_file(folder / "last_world.json")) manifest["lastWorld"] = std::move(*world);
  if (auto servers = json_file(folder / "servers.json")) manifest["servers"] = std::move(*servers);
  // A source that fails to load is left out just like one that was never saved.
  if (const auto source = config::load_pack_source(folder); source && *source)
    manifest["packSource"] = config::pack_source_to_json(**source);
  return manifest;
}

base::Result<void> apply_pack_manifest(const fs::path& folder, std::string_view id, const base::Json& manifest) {
  TRY_VOID(base::create_folders(folder / ".data"));
  if (const auto meta = manifest.find("contentMeta"); meta != manifest.end() && meta->is_object())
    for (const auto content : content_folders) {
      const auto found = meta->find(std::string(content));
      if (found == meta->end()) continue;
      auto map = mod_meta_from_value(*found);
      // A map that does not read as metadata is skipped, and the file already in the folder is
      // left alone.
      if (!map) continue;
      if (map->empty()) {
        // The error is dropped on purpose of the call's form: with no file there to remove,
        // nothing has to be done.
        std::error_code error;
        fs::remove(meta_file(folder, content), error);
      } else {
        TRY_VOID(mods::write_meta(meta_file(folder, content), *map));
      }
    }
  if (const auto source = manifest.find("packSource"); source != manifest.end())
    if (auto record = config::pack_source_from_json(*source)) {
      keep_pack_paths(*record);
      TRY_VOID(config::save_pack_source(folder, *record));
    }
  // Servers and the last world are passed through as plain JSON, without a look at their
  // structure.
  if (const auto servers = manifest.find("servers"); servers != manifest.end())
    TRY_VOID(write_json(folder / "servers.json", *servers));
  if (const auto world = manifest.find("lastWorld"); world != manifest.end())
    TRY_VOID(write_json(folder / "last_world.json", *world));
  if (const auto instance = manifest.find("instance"); instance != manifest.end()) {
    auto record = base::read_record<config::InstanceConfig>(*instance);
    if (!record) return base::fail(base::Error::json(record.error().inner()));
    // make_local keeps an icon only if it is a file inside the folder, so the pack's files have to
    // be unpacked before the manifest is applied.
    make_local(*record, folder, id);
    TRY_VOID(write_instance_record(folder, *record));
  }
  return {};
}

}  // namespace core::modpack
