/*
 * Downloads content into an instance's folders and keeps the metadata records in line with the
 * files. Each public install takes the instance hold before it writes, and all but the data pack
 * one report through InstallProgress, whose finish receives the outcome. A Modrinth install plans
 * the mod and its dependencies first and then fetches file by file, while a CurseForge install
 * fetches a single file. Both end in settle_records, which must run only once the new file is in
 * place because it deletes the project's older files. A file from a bare URL has its old record
 * erased, and a data pack gets no record.
 */
#include "core/mods/install.hpp"

#include <set>

#include <fmt/format.h>

#include "base/files.hpp"
#include "base/paths.hpp"
#include "base/text.hpp"
#include "config/settings.hpp"
#include "core/api/download_file.hpp"
#include "core/curseforge/client.hpp"
#include "core/instance/folders.hpp"
#include "core/instance/hold.hpp"
#include "core/modrinth/client.hpp"
#include "core/mods/content.hpp"
#include "core/mods/dependencies.hpp"
#include "core/mods/progress.hpp"

namespace core::mods {

namespace {

base::Error refused_name(std::string_view name) {
  return base::Error::custom(fmt::format("Недопустимое имя: {}", name));
}

// A content folder of the instance, created when missing.
base::Result<fs::path> prepared_folder(std::string_view instance_id, std::string_view folder) {
  const auto directory = TRY(content_folder(instance_id, folder));
  TRY_VOID(base::create_folders(directory));
  return directory;
}

// A file without a published hash gives nullopt, and the download is then started with no digest
// to compare.
std::optional<ExpectedDigest> sha1_digest(const std::optional<std::string>& sha1) {
  if (!sha1) return std::nullopt;
  return ExpectedDigest{.kind = platform::DigestKind::sha1, .hex = *sha1};
}

// Removal errors are ignored: an old file that cannot be deleted stays, and the install still
// succeeds. The names are checked because they are keys read from the metadata file.
void remove_both_states(const fs::path& folder, std::string_view clean_name) {
  std::error_code ignored;
  for (const auto& name : {std::string(clean_name), std::string(clean_name) + std::string(disabled_suffix)})
    if (base::is_plain_name(name)) fs::remove(folder / base::to_path(name), ignored);
}

// After the new file is in place: the project's other files go, disabled ones too, and the new
// file's record replaces whatever described an older file of that name.
base::Result<void> settle_records(const fs::path& folder, const fs::path& meta_file, std::string_view filename,
                                  const config::ModMeta& record) {
  auto meta = read_meta(meta_file);
  // `clean` equals `filename` only when the new file is enabled. The removal of a disabled copy
  // further down depends on this: for a new file that itself ends in ".disabled" it would delete
  // what was just installed.
  const auto clean = strip_disabled_suffix(filename);
  std::error_code ignored;
  // Say "p-1.jar" is recorded for the project and "p-2.jar" was just installed: "p-1.jar" and
  // "p-1.jar.disabled" are removed and the record is erased. An entry under the new file's own
  // name is spared here and overwritten below. With an empty project id nothing counts as older,
  // or all records without a project would match each other.
  for (auto entry = meta.begin(); entry != meta.end();) {
    const bool older =
        !record.project_id.empty() && entry->second.project_id == record.project_id && entry->first != clean;
    if (!older) {
      ++entry;
      continue;
    }
    remove_both_states(folder, entry->first);
    // erase returns the entry after the removed one, so the loop must not advance again.
    entry = meta.erase(entry);
  }
  // A disabled copy of the same name would come back as a second version when enabled.
  if (clean == filename) fs::remove(folder / base::to_path(clean + std::string(disabled_suffix)), ignored);
  meta[clean] = record;
  return write_meta(meta_file, meta);
}

// Forgets the record of a file that was just written over, without a record of its own.
base::Result<void> forget_record(const fs::path& meta_file, std::string_view filename) {
  auto meta = read_meta(meta_file);
  // Without a record there is nothing to change, and the metadata file is not rewritten.
  if (meta.erase(strip_disabled_suffix(filename)) == 0) return {};
  return write_meta(meta_file, meta);
}

// Projects whose recorded file is still in the folder; a record without its file installs nothing.
std::set<std::string> installed_projects(const fs::path& folder, const MetaMap& meta) {
  // A disabled file counts as installed too, since find_content_file tries both names. A
  // dependency the player has switched off is therefore not fetched again.
  std::set<std::string> out;
  for (const auto& [name, record] : meta)
    if (!record.project_id.empty() && find_content_file(folder, name)) out.insert(record.project_id);
  return out;
}

// The record starts with the file name as its title, and the project lookup only improves on that.
// A failed lookup leaves the file name and no icon but does not fail the install.
config::ModMeta modrinth_record(const PlannedFile& file) {
  config::ModMeta record{.project_id = file.project_id,
                         .version_id = file.version_id,
                         .title = file.filename,
                         .version_name = file.version_number};
  if (file.project_id.empty()) return record;
  if (const auto project = modrinth::checked_project(file.project_id); project && project->is_object()) {
    // Any text is the title, an empty one too; a CurseForge install keeps the file name for that.
    if (auto title = base::find_text(*project, "title")) record.title = std::move(*title);
    record.icon_url = base::text_at(*project, "icon_url");
  }
  return record;
}

bool follows_dependencies() {
  // Settings that cannot be loaded count as a yes, so dependencies are then followed.
  const auto settings = config::load_launcher_settings();
  return !settings || settings->download_dependencies;
}

// The game version and loader are captured by value because the returned functions outlive this
// call's parameters.
VersionSource modrinth_source(std::string game_version, std::string loader) {
  return {
      .version = [](std::string_view id) { return modrinth::checked_version(id); },
      .newest_version = [=](std::string_view project) -> base::Result<base::Json> {
        const auto versions = TRY(modrinth::versions_for(project, game_version, loader));
        if (!versions.is_array() || versions.empty())
          return base::fail(base::Error::custom(fmt::format("Нет версии {} для {} {}", project, game_version, loader)));
        // The first entry is taken as the newest, so this relies on the order in which
        // versions_for returns them.
        return versions.front();
      }};
}

// Each file is downloaded and recorded before the next one starts. If the third download fails,
// the first two stay installed with their records.
base::Result<std::string> install_planned(InstallProgress& progress, std::string_view instance_id,
                                          const std::vector<PlannedFile>& plan) {
  const auto folder = TRY(prepared_folder(instance_id, "mods"));
  const auto meta_file = TRY(meta_path(instance_id, "mods"));
  for (const auto& file : plan) {
    // A file already in the folder is kept as it is; only its record is written again.
    const auto target = folder / base::to_path(file.filename);
    if (!base::path_exists(target)) {
      // The numbers come from the planning walk, for example 2 of 5. Files already present are not
      // reported, so the shown position can jump.
      progress.report(fmt::format("Скачивание: {}", file.filename), file.position, file.found);
      TRY_VOID(download_to_file(file.url, target, sha1_digest(file.sha1)));
    }
    TRY_VOID(settle_records(folder, meta_file, file.filename, modrinth_record(file)));
  }
  progress.report("Готово", 1, 1);
  return std::string("Мод и зависимости установлены!");
}

// The name the page chose, when it chose one, else the file record's.
std::string filename_or(const std::optional<std::string>& chosen, std::string recorded) {
  // A chosen name of nothing but spaces counts as not chosen. The trimmed view points into
  // `chosen`, so it is copied into a string before it is returned.
  if (const auto trimmed = chosen ? base::trim(*chosen) : std::string_view(); !trimmed.empty())
    return std::string(trimmed);
  return recorded;
}

// The file record tells the name and the display name; without it the page's name must do.
base::Result<std::string> install_curseforge(InstallProgress& progress, std::string_view instance_id,
                                             std::string_view project_id, std::string_view file_id,
                                             const std::optional<std::string>& filename,
                                             std::string_view project_type) {
  const auto folder_name = folder_for_project_type(project_type);
  // Both ids must parse as numbers before anything is requested or created.
  const auto project_number = curseforge::decimal_id(project_id);
  if (!project_number) return base::fail(base::Error::custom("Некорректный CurseForge project id"));
  const auto file_number = curseforge::decimal_id(file_id);
  if (!file_number) return base::fail(base::Error::custom("Некорректный CurseForge file id"));
  // Not wrapped in TRY on purpose of the fallback below: without the file record the install goes
  // on if the page gave a name, with no digest and with the name standing in for the version name.
  const auto found = curseforge::fetch_curseforge_file(*project_number, *file_number);
  const auto record_text = [&](std::string_view key) { return found ? base::text_at(*found, key) : ""; };
  const auto name = filename_or(filename, record_text("fileName"));
  if (name.empty()) return base::fail(base::Error::custom("Не удалось определить имя файла CurseForge"));
  if (!base::is_plain_name(name)) return base::fail(refused_name(name));
  // Unlike the record, the address is indispensable, so a failure here ends the install. The
  // folder is created only after this point.
  const auto url = TRY(curseforge::fetch_curseforge_download_url(*project_number, *file_number));
  const auto folder = TRY(prepared_folder(instance_id, folder_name));
  const auto meta_file = TRY(meta_path(instance_id, folder_name));

  const auto task = fmt::format("Скачивание: {}", name);
  progress.report(task, 0, 1);
  const auto sha1 = found ? curseforge::sha1_of(*found) : std::nullopt;
  TRY_VOID(download_to_file_telling_status("Скачивание файла", url, folder / base::to_path(name), sha1_digest(sha1)));
  config::ModMeta record{.project_id = std::string(project_id),
                         .version_id = std::string(file_id),
                         .title = name,
                         .version_name = record_text("displayName")};
  if (record.version_name.empty()) record.version_name = name;
  // This lookup only supplies the title and icon. If it fails, or the title is empty, the file
  // name remains the title.
  if (const auto project = curseforge::fetch_curseforge_project(project_id); project && project->is_object()) {
    if (auto title = base::text_at(*project, "title"); !title.empty()) record.title = std::move(title);
    record.icon_url = base::text_at(*project, "icon_url");
  }
  // Comes after the download, so a failed one leaves the older files of the project and their
  // records as they were.
  TRY_VOID(settle_records(folder, meta_file, name, record));
  progress.report(task, 1, 1);
  return fmt::format("Установлено в {}", folder_name);
}

}  // namespace

// Any other type, unknown ones included, goes to "mods".
std::string_view folder_for_project_type(std::string_view project_type) {
  if (project_type == "shader") return "shaderpacks";
  if (project_type == "resourcepack") return "resourcepacks";
  return "mods";
}

// The name checks and the hold come before the progress object, so a refusal there returns
// directly and does not pass through finish.
base::Result<std::string> install_file(base::Events& events, std::string_view instance_id, std::string_view url,
                                       std::string_view filename, std::string_view project_type) {
  if (!base::is_plain_name(filename)) return base::fail(refused_name(filename));
  const auto folder_name = folder_for_project_type(project_type);
  const auto folder = TRY(content_folder(instance_id, folder_name));
  const auto hold = TRY(hold_existing_instance(instance_id, InstanceUse::changing));
  InstallProgress progress(events, std::string(instance_id));
  // The lambda is called on the spot. TRY inside it returns from the lambda only, so an error in
  // any step still reaches finish and does not bypass it.
  return progress.finish([&]() -> base::Result<std::string> {
    const auto task = fmt::format("Скачивание: {}", filename);
    progress.report(task, 0, 1);
    TRY_VOID(base::create_folders(folder));
    TRY_VOID(download_to_file_refusing_status(url, folder / base::to_path(filename)));
    const auto meta_file = TRY(meta_path(instance_id, folder_name));
    // The new bytes come from a bare URL and no project is known for them, so a record under this
    // name would describe the wrong file. It is erased only after the download succeeded.
    TRY_VOID(forget_record(meta_file, filename));
    progress.report(task, 1, 1);
    return fmt::format("Успешно установлено в папку {}", folder_name);
  }());
}

base::Result<std::string> install_datapack(std::string_view instance_id, std::string_view world_name,
                                           std::string_view url, std::string_view filename) {
  // All three names become parts of the path below, so each is checked first. The dereference of
  // instance_folder's result relies on this check.
  for (const auto name : {instance_id, world_name, filename})
    if (!base::is_plain_name(name)) return base::fail(base::Error::message(refused_name(name).inner()));
  const auto folder = *instance_folder(instance_id) / "saves" / base::to_path(world_name) / "datapacks";
  auto hold = hold_existing_instance(instance_id, InstanceUse::changing);
  if (!hold) return base::fail(base::Error::message(hold.error().inner()));
  // The page shows the system's or the client's words as they are.
  auto saved = base::create_folders(folder);
  // The download runs only if the folder could be created, so `saved` holds the first failure of
  // the two steps.
  if (saved) saved = download_to_file_refusing_status(url, folder / base::to_path(filename));
  if (!saved) return base::fail(base::Error::message(saved.error().inner()));
  return fmt::format("Датапак установлен в мир {}", world_name);
}

base::Result<std::string> install_with_dependencies(base::Events& events, std::string_view instance_id,
                                                    std::string_view version_id, std::string_view game_version,
                                                    std::string_view loader) {
  const auto hold = TRY(hold_existing_instance(instance_id, InstanceUse::changing));
  const auto folder = TRY(prepared_folder(instance_id, "mods"));
  const auto meta_file = TRY(meta_path(instance_id, "mods"));
  // Read under the hold, so the set of installed projects still fits the folder when the plan is
  // made.
  const auto installed = installed_projects(folder, read_meta(meta_file));
  InstallProgress progress(events, std::string(instance_id));
  return progress.finish([&]() -> base::Result<std::string> {
    // The plan is complete before the first download starts, so a dependency that cannot be
    // resolved fails the install with no mod file added or replaced.
    const auto plan =
        TRY(plan_install(version_id, installed, modrinth_source(std::string(game_version), std::string(loader)),
                         follows_dependencies()));
    return install_planned(progress, instance_id, plan);
  }());
}

base::Result<std::string> install_curseforge_file(base::Events& events, std::string_view instance_id,
                                                  std::string_view project_id, std::string_view file_id,
                                                  const std::optional<std::string>& filename,
                                                  std::string_view project_type) {
  // Tested before the hold is asked for, so a bad id is answered with the refused-name error.
  if (!instance_folder(instance_id)) return base::fail(refused_name(instance_id));
  const auto hold = TRY(hold_existing_instance(instance_id, InstanceUse::changing));
  InstallProgress progress(events, std::string(instance_id));
  // install_curseforge runs to its end before finish is entered, and its errors come back as a
  // value, so failures reach finish here without a lambda.
  return progress.finish(install_curseforge(progress, instance_id, project_id, file_id, filename, project_type));
}

}  // namespace core::mods
