/*
 * Turns a .mrpack archive into a new instance, from a local file or from a pack's address. Both
 * ways end in install_mrpack_file, which reads the index, claims a folder, unpacks into it,
 * settles instance.json, and only then keeps the folder and downloads the index's files. The
 * address variant first fetches the archive to a temporary file and derives the recorded pack
 * source from the same address. A failure before keep() takes the folder away again; a later one
 * is returned as an error while the folder stays.
 */
#include "core/modpack/install.hpp"

#include <charconv>

#include "base/files.hpp"
#include "base/paths.hpp"
#include "base/text.hpp"
#include "config/data_root.hpp"
#include "config/progress.hpp"
#include "config/record_files.hpp"
#include "config/services.hpp"
#include "core/api/download_file.hpp"
#include "core/curseforge/client.hpp"
#include "core/game/install/batch.hpp"
#include "core/modpack/archive.hpp"
#include "core/modpack/index.hpp"
#include "core/modpack/new_instance.hpp"
#include "core/modpack/pack_files.hpp"
#include "core/modpack/temp_files.hpp"
#include "core/modpack/temporary_file.hpp"
#include "core/mods/content.hpp"
#include "core/mods/metadata.hpp"
#include "platform/digest.hpp"

namespace core::modpack {

namespace {

constexpr std::string_view installed_text = "Сборка успешно установлена!";

base::Result<base::Json> read_index(const fs::path& archive) {
  const auto text = TRY(read_entry(archive, index_name));
  // An archive that opens but has no index entry is reported as no .mrpack; a failure to read the
  // archive has already returned through TRY with its own error.
  if (!text) return base::fail(base::Error::custom("Это не файл .mrpack"));
  auto parsed = base::parse_json(*text);
  if (!parsed) return base::fail(base::Error::json(parsed.error().inner()));
  return std::move(parsed->value);
}

// Only what lies below overrides/ is copied, and the first root icon becomes the instance's icon. The
// pack cannot link the instance to a source of its own choosing.
struct InstallPlacement {
  std::string icon;  // the extension of the icon taken

  std::optional<std::string> operator()(const EntryName& entry) {
    const auto& name = entry.name;
    // The first matching entry offered wins, not the first extension in the list: if icon.jpg
    // comes before icon.png, .icon.jpg is written and icon.png falls through to the prefix test,
    // which skips it.
    if (!entry.folder && icon.empty())
      for (const char* extension : {"png", "jpg", "webp"})
        if (name == std::string("icon.") + extension) {
          icon = extension;
          return "." + name;
        }
    if (!name.starts_with("overrides/")) return std::nullopt;
    // "overrides/mods/a.jar" becomes "mods/a.jar", a path relative to the instance folder.
    auto inside = name.substr(std::string_view("overrides/").size());
    // An overrides/instance.json stands, made local below; pack_source.json is the launcher's alone.
    if (launcher_record(inside) == LauncherRecord::pack_source) return std::nullopt;
    return inside;
  }
};

config::InstanceConfig record_from_index(const base::Json& index, std::string_view id, std::string_view name,
                                         std::string icon) {
  auto setup = game_setup_of(index);
  return {.id = std::string(id),
          .name = std::string(name),
          .game_version = std::move(setup.game_version),
          .loader = std::move(setup.loader),
          .loader_version = std::move(setup.loader_version),
          .icon = std::move(icon)};
}

// An overrides/instance.json that reads as a record stands; any other gives way to the index's.
base::Result<void> settle_instance_record(const NewInstance& instance, const base::Json& index, std::string_view name,
                                          std::string icon) {
  // Runs after unpacking, since the record looked for is one the archive may just have put there.
  // If it stands, its own name is kept, and the name and icon passed in go unused.
  auto record = TRY(read_instance_record(instance.folder()));
  if (!record) record = record_from_index(index, instance.id(), name, std::move(icon));
  // Applied to both kinds of record, and before the write, so that instance.json carries the id of
  // the claimed folder.
  make_local(*record, instance.folder(), instance.id());
  return write_instance_record(instance.folder(), *record);
}

// from_chars accepts no leading plus, so one is taken off by hand: "+123" gives 123, while "",
// "++1", "-1", "12a" and a number beyond 64 bits all give the error passed in.
base::Result<std::uint64_t> curseforge_number(const std::string& text, std::string_view error) {
  std::string_view digits = text;
  if (digits.starts_with('+')) digits.remove_prefix(1);
  std::uint64_t value = 0;
  const auto [end, failure] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (digits.empty() || failure != std::errc() || end != digits.data() + digits.size())
    return base::fail(base::Error::custom(std::string(error)));
  return value;
}

// An id sent as an empty string counts as not sent.
bool given(const std::optional<std::string>& value) { return value && !value->empty(); }

base::Result<std::string> pack_download_url(const PackAddress& pack) {
  const auto url = std::string(base::trim(pack.url));
  if (!url.empty()) return url;
  // A direct address wins over ids; the CurseForge lookup needs both the project and the file.
  if (!given(pack.curseforge_project_id) || !given(pack.curseforge_file_id))
    return base::fail(base::Error::custom("Нет URL для скачивания сборки"));
  const auto project =
      TRY(curseforge_number(*pack.curseforge_project_id, "Некорректный CurseForge project id для сборки"));
  const auto file = TRY(curseforge_number(*pack.curseforge_file_id, "Некорректный CurseForge file id для сборки"));
  return curseforge::fetch_curseforge_download_url(project, file);
}

// The order is the precedence: explicit Modrinth ids, explicit CurseForge ids, ids read out of a
// Modrinth CDN address, and last a custom source. Only the custom one stores the archive's SHA-1,
// because its update check has no version id to compare.
config::PackSource source_of(const PackAddress& pack, const std::string& archive_sha1) {
  if (given(pack.modrinth_project_id) && given(pack.modrinth_version_id))
    return {
        config::ModrinthPackSource{.project_id = *pack.modrinth_project_id, .version_id = *pack.modrinth_version_id}};
  if (given(pack.curseforge_project_id) && given(pack.curseforge_file_id))
    return {
        config::CurseforgePackSource{.project_id = *pack.curseforge_project_id, .file_id = *pack.curseforge_file_id}};
  if (auto ids = parse_modrinth_cdn_url(pack.url, config::service("modrinth_cdn")))
    return {config::ModrinthPackSource{.project_id = std::move(ids->first), .version_id = std::move(ids->second)}};
  return {config::CustomPackSource{.pack_url = pack.url, .installed_mrpack_sha1 = archive_sha1}};
}

// The page's progress display is cleared whatever the outcome; the instance list is reloaded only
// once the install stands whole.
void announce_install(base::Events& events, const base::Result<std::string>& outcome) {
  config::emit_download_progress(events, {.silent = true});
  if (outcome) events.emit("instances_changed", nullptr);
}

}  // namespace

base::Result<std::string> install_mrpack_file(base::Events& events, const fs::path& archive, std::string_view name,
                                              std::optional<config::PackSource> source) {
  // Read before the claim, so that a file that is no pack never creates a folder.
  const auto index = TRY(read_index(archive));
  auto instance = TRY(NewInstance::claim(name));
  InstallPlacement placement;
  // Passed by reference because the extension noted during unpacking is read from this same object
  // below; a copy would keep it to itself.
  TRY_VOID(unpack_placed(archive, instance.folder(), std::ref(placement)));
  const auto icon =
      placement.icon.empty() ? std::string() : base::to_text(instance.folder() / (".icon." + placement.icon));
  TRY_VOID(settle_instance_record(instance, index, name, icon));
  // From here the instance has its record and overrides, so a failed download no longer costs the
  // user the folder.
  instance.keep();

  game::Progress progress(events, instance.id());
  // The result is held instead of returned at once: the metadata refresh and the pack source must
  // be dealt with even when some files could not be fetched. The error goes out at the end.
  auto fetched = fetch_pack_files(game::BatchKind::pack_file, index_files(index), instance.folder(), progress);
  (void)mods::reset_content_metadata(instance.id());
  mods::start_background_metadata_refresh(instance.id());
  // The file list saved here is what a later update compares with the new index to find the files
  // it should drop.
  if (source) {
    source->installed_files() = installed_files_of(index);
    (void)config::save_pack_source(instance.folder(), *source);
  }
  TRY_VOID(std::move(fetched));
  return std::string(installed_text);
}

base::Result<std::string> install_mrpack(base::Events& events, const fs::path& archive, std::string_view name) {
  auto installed = install_mrpack_file(events, archive, name, std::nullopt);
  announce_install(events, installed);
  return installed;
}

base::Result<std::string> install_mrpack_from_url(base::Events& events, const PackAddress& pack) {
  // No instance exists yet, so this progress carries no id; install_mrpack_file makes its own once
  // the folder is claimed.
  game::Progress progress(events, std::nullopt);
  progress.send("Скачивание архива сборки...", 0, 1);
  // The steps sit in a lambda so that each early return of TRY lands in outcome and is still
  // announced. The temporary archive is gone by the time the announcement is sent.
  auto outcome = [&]() -> base::Result<std::string> {
    const auto url = TRY(pack_download_url(pack));
    const TemporaryFile archive(TRY(new_temporary_path("temp_", ".mrpack")));
    // The archive comes as its files do, through a client of the pack's own, whatever its status: its
    // own reading tells whether it is one.
    TRY_VOID(download_body_to_file(*make_plain_http_client(), url, archive.path()));
    const auto sha1 = TRY(mods::file_sha1(archive.path()));
    return install_mrpack_file(events, archive.path(), pack.name, source_of(pack, sha1));
  }();
  announce_install(events, outcome);
  return outcome;
}

}  // namespace core::modpack
