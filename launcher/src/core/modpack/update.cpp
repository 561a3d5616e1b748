/*
 * Finds out whether an installed pack has a newer version, describes where the pack came from, and
 * updates the instance in place. Everything starts from the saved pack source, whose kind selects
 * Modrinth, CurseForge or the custom list. An update downloads the new archive, plans against the
 * recorded files and the disk, and fetches into a staging folder before it touches the instance.
 * It then exchanges the files, saves the new source and only after that keeps the exchange. The
 * file list saved at the end is the starting point of the next update.
 */
#include "core/modpack/update.hpp"

#include <cstdio>

#include "base/files.hpp"
#include "base/paths.hpp"
#include "base/tasks.hpp"
#include "base/text.hpp"
#include "config/data_root.hpp"
#include "config/record_files.hpp"
#include "config/services.hpp"
#include "core/api/download_file.hpp"
#include "core/curseforge/client.hpp"
#include "core/game/install/batch.hpp"
#include "core/instance/folders.hpp"
#include "core/instance/hold.hpp"
#include "core/modpack/archive.hpp"
#include "core/modpack/custom_lists.hpp"
#include "core/modpack/exchange.hpp"
#include "core/modpack/index.hpp"
#include "core/modpack/pack_files.hpp"
#include "core/modpack/temp_files.hpp"
#include "core/modpack/temporary_file.hpp"
#include "core/modpack/update_plan.hpp"
#include "core/modrinth/client.hpp"
#include "core/mods/content.hpp"
#include "core/mods/metadata.hpp"
#include "platform/digest.hpp"
#include "platform/files.hpp"

namespace core::modpack {

namespace {

constexpr std::string_view no_instance = "Инстанс не найден";

// An id that yields no folder and a folder that is not there give the same error. The error_code
// overload keeps a file system failure from throwing.
base::Result<fs::path> existing_instance(std::string_view id) {
  const auto folder = instance_folder(id);
  std::error_code error;
  if (!folder || !fs::is_directory(*folder, error)) return base::fail(base::Error::custom(std::string(no_instance)));
  return *folder;
}

// Platform answers may have any shape, so a value that is no object, a missing key and a member of
// another type all come back as nullopt.
std::optional<std::string> text_of(const base::Json& object, std::string_view key) {
  if (!object.is_object()) return std::nullopt;
  const auto found = object.find(key);
  if (found == object.end() || !found->is_string()) return std::nullopt;
  return found->get<std::string>();
}

base::Json null_or(const std::optional<std::string>& text) { return text ? base::Json(*text) : base::Json(); }

// The newest version as a platform lists it first, in Modrinth's version shape.
base::Json platform_check(const base::Json& versions, std::string_view source, const std::string& installed,
                          const std::optional<std::string>& installed_name) {
  // An empty list gives an empty object, which has no id, so the result below says there is no
  // update.
  const auto newest = versions.empty() ? base::Json::object() : versions.front();
  const auto id = text_of(newest, "id");
  std::optional<std::string> archive;
  if (const auto files = newest.find("files"); newest.is_object() && files != newest.end() && files->is_array())
    for (const auto& file : *files)
      if (const auto name = text_of(file, "filename"); name && name->ends_with(".mrpack")) {
        // The first file named *.mrpack settles the address; if it has no url text, update_url is
        // null.
        archive = text_of(file, "url");
        break;
      }
  // Versions are not ordered here, only compared for being different: with "A" installed and "B"
  // listed first there is an update, whichever is older. Names shown to the user fall back to ids
  // when absent.
  return {{"has_update", id.has_value() && *id != installed},
          {"current_version", installed_name.value_or(installed)},
          {"latest_version", text_of(newest, "name").value_or(id.value_or(""))},
          {"latest_version_id", id.value_or("")},
          {"source", source},
          {"update_url", null_or(archive)}};
}

base::Result<base::Json> modrinth_check(const config::ModrinthPackSource& source) {
  const auto versions = TRY(modrinth::checked_project_versions(source.project_id));
  if (!versions.is_array()) return base::fail(base::Error::custom("Неверный ответ API"));
  return platform_check(versions, "modrinth", source.version_id, source.version_name);
}

base::Result<base::Json> curseforge_check(const config::CurseforgePackSource& source) {
  // Without a key nothing can be asked, and "up to date" would be a guess.
  if (!curseforge::api_key()) return base::fail(base::Error::custom("Нет ключа CurseForge API"));
  const auto files = TRY(curseforge::mod_files(source.project_id));
  if (!files.is_array()) return base::fail(base::Error::custom("Неверный ответ CurseForge"));
  base::Json versions = base::Json::array();
  // Converting each file lets platform_check serve both platforms. The order of the answer is
  // kept, as its first element is taken for the newest.
  for (const auto& file : files) versions.push_back(curseforge::version_from_file(file));
  return platform_check(versions, "curseforge", source.file_id, source.version_name);
}

base::Json custom_check(const config::CustomPackSource& source) {
  // The list itself, or its `packs` member; a cache file may hold any JSON value at all.
  const auto packs = get_custom_packs();
  // For anything but an object this is the end iterator, so the choice below has three outcomes:
  // the value itself if it is an array, its packs array, or an empty list.
  const auto member = packs.is_object() ? packs.find("packs") : packs.end();
  const auto entries = packs.is_array()                              ? packs
                       : member != packs.end() && member->is_array() ? *member
                                                                     : base::Json::array();
  const auto entry = find_custom_pack_by_url(entries, source.pack_url);
  std::string latest;
  std::string address = source.pack_url;
  if (entry) {
    // mrpack_sha1 is looked at only when there is no sha1 key at all; a sha1 that is not a string
    // counts as no digest.
    const auto sha1 = entry->contains("sha1") ? entry->find("sha1") : entry->find("mrpack_sha1");
    latest = sha1 != entry->end() && sha1->is_string() ? sha1->get<std::string>() : std::string();
    address = pack_address(*entry).value_or("");
  }
  // A pack that is not listed, or is listed without a digest, has an empty latest value and is
  // never reported as newer.
  const bool newer = !latest.empty() && !same_digest(latest, source.installed_mrpack_sha1);
  return {{"has_update", newer},   {"current_sha1", source.installed_mrpack_sha1},
          {"latest_sha1", latest}, {"latest_version_id", ""},
          {"source", "custom"},    {"update_url", newer ? base::Json(address) : base::Json()}};
}

// A failed project lookup costs only the icon, not the whole summary.
std::optional<std::string> icon_of(const base::Result<base::Json>& project, std::string_view key) {
  if (!project) return std::nullopt;
  return text_of(*project, key);
}

base::Result<base::Json> read_index(const fs::path& archive) {
  const auto text = TRY(read_entry(archive, index_name));
  if (!text) return base::fail(base::Error::zip("в архиве нет modrinth.index.json"));
  if (!base::is_valid_utf8(*text)) return base::fail(base::Error::io("modrinth.index.json: не текст UTF-8"));
  auto parsed = base::parse_json(*text);
  if (!parsed) return base::fail(base::Error::json(parsed.error().inner()));
  // The end iterator stands in for an index that is no object, so one test covers that case and a
  // missing list. The list must exist before going on, because recorded files are judged stale by
  // their absence from it.
  const auto files = parsed->value.is_object() ? parsed->value.find("files") : parsed->value.end();
  if (files == parsed->value.end() || !files->is_array())
    return base::fail(base::Error::custom("В индексе пака нет списка файлов"));
  return std::move(parsed->value);
}

bool is_file_or_link(const fs::path& path) {
  std::error_code error;
  // symlink_status looks at the link itself, so a link whose target is gone, or one that points to
  // a folder, still counts as a link.
  const auto type = fs::symlink_status(path, error).type();
  return type == fs::file_type::regular || type == fs::file_type::symlink;
}

// What lies at a pack file's place once the files in `going` have gone: the old version's folder, or
// its file under a spelling that the new version drops, is no file of the new version's.
OnDisk on_disk(const fs::path& folder, const IndexFile& file, const std::vector<fs::path>& going) {
  const auto target = pack_target(folder, file.path);
  std::error_code error;
  // A path that pack_target refuses, a place with nothing there and a place about to be freed all
  // read as absent.
  if (!target || !fs::exists(*target, error) || free_once_dropped(*target, going)) return {};
  auto sha1 = mods::file_sha1(*target);
  // A file that is there but cannot be hashed is reported as present without a digest, which is
  // not the same as absent.
  return {true, sha1 ? std::optional(std::move(*sha1)) : std::nullopt};
}

// Runs on its own, giving way to anything the player starts; a failure is only told on the diagnostics.
void refresh_metadata_after_pack_update(std::string instance_id) {
  // The task owns its copy of the id, since it can outlive the caller. The activity snapshot is
  // taken now, when the task is created, not when it begins to run.
  auto started =
      base::spawn([id = std::move(instance_id), yield = mods::Yield{.to_foreground = config::ActivitySnapshot()}] {
        if (const auto refreshed = mods::refresh_content_metadata(id, yield); !refreshed)
          std::fprintf(stderr, "Мета после обновления пака: %s\n", refreshed.error().display().c_str());
      });
  if (!started) std::fprintf(stderr, "Мета после обновления пака: %s\n", started.error().display().c_str());
}

config::PackSource updated_source(const config::PackSource& old, std::string_view update_url,
                                  const std::optional<std::string>& reference, const std::string& archive_sha1,
                                  std::vector<config::InstalledFile> installed) {
  // An empty reference is treated like a missing one.
  const bool referenced = reference && !reference->empty();
  // An update never changes the kind of source. On the platform kinds the old version_name is not
  // carried over, as it named the version just replaced; checks then show the id in its place.
  return std::visit(
      [&](const auto& kind) -> config::PackSource {
        using Kind = std::decay_t<decltype(kind)>;
        if constexpr (std::is_same_v<Kind, config::ModrinthPackSource>) {
          // The version comes from the reference, or else from the ids inside a Modrinth CDN
          // address; if neither gives one, it stays empty.
          std::string version;
          if (referenced)
            version = *reference;
          else if (auto ids = parse_modrinth_cdn_url(update_url, config::service("modrinth_cdn")))
            version = std::move(ids->second);
          return {config::ModrinthPackSource{.project_id = kind.project_id,
                                             .version_id = std::move(version),
                                             .installed_files = std::move(installed)}};
        } else if constexpr (std::is_same_v<Kind, config::CurseforgePackSource>) {
          // Without a reference the old file id stays, for no id is read from the address here.
          return {config::CurseforgePackSource{.project_id = kind.project_id,
                                               .file_id = referenced ? *reference : kind.file_id,
                                               .installed_files = std::move(installed)}};
        } else {
          // pack_url stays the old one even if the archive came from elsewhere, because
          // custom_check finds the pack in the list by it. The new archive's digest becomes the
          // value that later checks compare with.
          return {config::CustomPackSource{.pack_url = kind.pack_url,
                                           .pack_id = kind.pack_id,
                                           .installed_mrpack_sha1 = archive_sha1,
                                           .installed_files = std::move(installed)}};
        }
      },
      old.kind);
}

base::Result<std::string> update_pack(game::Progress& progress, std::string_view instance_id,
                                      std::string_view update_url, const std::optional<std::string>& reference) {
  const auto folder = TRY(existing_instance(instance_id));
  const auto source = TRY(config::load_pack_source(folder));
  if (!source) return base::fail(base::Error::custom("Нет информации об источнике"));
  progress.send("Скачивание обновления...", 0, 1);

  // Declared ahead of the download, so that a partial file is removed as well when a later step
  // returns early.
  const TemporaryFile download(TRY(new_temporary_path("temp_update_", ".mrpack")));
  const auto& archive = download.path();
  // The archive's own reading tells whether an answer was one: an error page fails as no archive.
  TRY_VOID(download_body_to_file(*make_plain_http_client(), update_url, archive));
  const auto archive_sha1 = TRY(mods::file_sha1(archive));
  const auto files = index_files(TRY(read_index(archive)));

  // The files the update drops: each recorded file that no longer is in the pack and is there under
  // its own name (a folder at such a path stays, a link goes without what it points to).
  std::vector<fs::path> dropped;
  for (const auto& path : stale_paths(source->installed_files(), files))
    if (auto target = pack_target(folder, path); target && is_file_or_link(*target) && !platform::is_alias(*target))
      dropped.push_back(std::move(*target));
  // The planner is told to see places in the dropped list as free. If a file about to go were
  // taken for one of the new version's, its download could be skipped and the file then removed.
  const auto plan = plan_update(source->installed_files(), files,
                                [&](const IndexFile& file) { return on_disk(folder, file, dropped); });

  // Locals are destroyed in reverse order, so the exchange built on this staging folder further
  // down ends before the folder object does.
  Staging staging(folder);
  std::vector<fs::path> staged;
  // staged[i], plan.downloads[i] and targets[i] belong together by index; the three lists must
  // keep the same order and length.
  for (std::size_t i = 0; i < plan.downloads.size(); ++i) staged.push_back(staging.file(i));
  if (!plan.downloads.empty())
    TRY_VOID(fetch_pack_files_to(game::BatchKind::pack_update, plan.downloads, staged, progress));

  std::vector<fs::path> targets;
  // Targets are resolved and their places checked before the exchange begins, so a refused path or
  // a blocked place ends the update with the instance's files as they were.
  for (const auto& file : plan.downloads) targets.push_back(TRY(pack_target(folder, file.path)));
  TRY_VOID(check_places(folder, targets, dropped));
  // The dropped files go first, so that a new file may take the place of one, or of its folder.
  Exchange exchange(staging);
  for (const auto& target : dropped) TRY_VOID(exchange.drop(target));
  for (std::size_t i = 0; i < targets.size(); ++i) TRY_VOID(exchange.put(staged[i], targets[i]));
  // Taken from the disk after the exchange, with an empty list of files to go, as the dropped ones
  // have left by now.
  const auto record =
      record_after_update(files, plan, [&](const IndexFile& file) { return on_disk(folder, file, {}); });
  TRY_VOID(config::save_pack_source(folder, updated_source(*source, update_url, reference, archive_sha1, record)));
  // Comes after the save on purpose: if the source record cannot be written, the function returns
  // with the exchange not kept.
  exchange.keep();
  refresh_metadata_after_pack_update(std::string(instance_id));
  return std::string("Сборка обновлена");
}

}  // namespace

base::Result<base::Json> check_pack_update(std::string_view instance_id) {
  const auto folder = TRY(existing_instance(instance_id));
  const auto source = TRY(config::load_pack_source(folder));
  // An instance without a source is a normal answer with a reason to show, not an error; a record
  // that fails to load is an error.
  if (!source)
    return base::Json{{"has_update", false}, {"source", "unknown"}, {"reason", "Нет информации об источнике сборки"}};
  return std::visit(
      [](const auto& kind) -> base::Result<base::Json> {
        using Kind = std::decay_t<decltype(kind)>;
        if constexpr (std::is_same_v<Kind, config::ModrinthPackSource>)
          return modrinth_check(kind);
        else if constexpr (std::is_same_v<Kind, config::CurseforgePackSource>)
          return curseforge_check(kind);
        else
          return custom_check(kind);
      },
      source->kind);
}

base::Result<base::Json> get_pack_source_info(std::string_view instance_id) {
  // Unlike the update check, an unknown instance gives null here, as does one that is not linked
  // to a pack.
  const auto folder = instance_folder(instance_id);
  if (!folder) return base::Json();
  const auto source = TRY(config::load_pack_source(*folder));
  if (!source) return base::Json();
  return std::visit(
      [](const auto& kind) -> base::Json {
        using Kind = std::decay_t<decltype(kind)>;
        if constexpr (std::is_same_v<Kind, config::CustomPackSource>) {
          // A custom pack is described from its record alone, without asking any service.
          return {{"source", "custom"}, {"pack_url", kind.pack_url}};
        } else {
          constexpr bool modrinth = std::is_same_v<Kind, config::ModrinthPackSource>;
          // Every member of the summary is there; what a platform pack lacks is null.
          base::Json summary = {{"source", modrinth ? "modrinth" : "curseforge"},
                                {"project_id", kind.project_id},
                                {"version_name", null_or(kind.version_name)},
                                {"pack_url", nullptr}};
          std::optional<std::string> icon;
          if constexpr (modrinth) {
            summary["version_id"] = kind.version_id;
            icon = icon_of(modrinth::project(kind.project_id), "icon_url");
          } else {
            summary["version_id"] = kind.file_id;
            const auto project = curseforge::mod(kind.project_id);
            // The object test has to come first, since value() cannot be used on other JSON types.
            // A logo that is null or no object passes through text_of as no icon.
            if (project && project->is_object()) icon = text_of(project->value("logo", base::Json::object()), "url");
          }
          summary["icon_url"] = null_or(icon);
          return summary;
        }
      },
      source->kind);
}

base::Result<std::string> apply_pack_update(base::Events& events, std::string_view instance_id,
                                            std::string_view update_url,
                                            const std::optional<std::string>& new_version_ref) {
  // The hold must stay a named local: it lasts until the function returns and so covers the whole
  // update and the clearing of the progress display.
  const auto hold = TRY(hold_instance(instance_id, InstanceUse::changing));
  game::Progress progress(events, std::string(instance_id));
  // Kept in a variable so that the progress display is cleared after a failure as well as after a
  // success.
  auto outcome = update_pack(progress, instance_id, update_url, new_version_ref);
  progress.clear_if_shown();
  return outcome;
}

}  // namespace core::modpack
