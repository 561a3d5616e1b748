/*
 * Turns an installed instance into an archive, either as a pack with an index or as a plain zip of
 * the selected entries. For a pack, the selected content folders are scanned and hashed, and the
 * files are looked up on Modrinth and, for one of the two formats, on CurseForge. What is
 * recognised becomes an index entry, and the rest travels as bytes under "overrides/". The plain
 * zip skips the look-ups and walks the instance folder directly. Each writer takes a reading hold
 * on the instance before it looks at the files, and keeps it until the archive is finished.
 */
#include "core/modpack/export.hpp"

#include <map>

#include <fmt/format.h>

#include "base/files.hpp"
#include "base/paths.hpp"
#include "base/record.hpp"
#include "base/text.hpp"
#include "base/zip.hpp"
#include "config/data_root.hpp"
#include "config/record_files.hpp"
#include "core/api/status.hpp"
#include "core/curseforge/client.hpp"
#include "core/curseforge/fingerprint.hpp"
#include "core/instance/folders.hpp"
#include "core/instance/hold.hpp"
#include "core/modpack/index.hpp"
#include "core/modpack/manifest.hpp"
#include "core/modpack/temp_files.hpp"
#include "core/modpack/walk.hpp"
#include "core/modrinth/client.hpp"
#include "core/mods/content.hpp"
#include "platform/digest.hpp"

namespace core::modpack {

namespace {

constexpr std::string_view not_found = "Сборка не найдена";
constexpr std::string_view cancelled = "Экспорт отменен";
// Files per Modrinth request: 130 files go out as three requests, of 64, 64 and 2.
constexpr std::size_t lookup_chunk = 64;
// Matched against a whole selected name. A selection such as "mods/a.jar" is therefore no content
// folder: it is collected as an override without any look-up.
constexpr std::string_view content_folders[] = {"mods", "resourcepacks", "shaderpacks"};
// Packs give their icon the first name; instances made in the launcher the second.
constexpr std::string_view icon_names[] = {".icon.png", ".icon.jpg", ".icon.webp", "icon.png", "icon.jpg", "icon.webp"};

bool is_content_folder(std::string_view name) {
  for (const auto folder : content_folders)
    if (name == folder) return true;
  return false;
}

// An id that yields no folder and a folder that is missing or cannot be examined end in the same
// message, because the error code is not looked at separately.
base::Result<fs::path> existing_instance(std::string_view id) {
  const auto folder = instance_folder(id);
  std::error_code error;
  if (!folder || !fs::is_directory(*folder, error)) return base::fail(base::Error::custom(std::string(not_found)));
  return *folder;
}

// A mod is a jar; resource and shader packs are archives. Either may be switched off.
bool is_content_file(std::string_view folder, std::string_view name) {
  // The suffix is cut before the extension is tested, so a switched-off file is judged by the name
  // it has when switched on.
  if (name.ends_with(mods::disabled_suffix)) name.remove_suffix(mods::disabled_suffix.size());
  if (folder == "mods") return name.ends_with(".jar");
  return name.ends_with(".zip") || name.ends_with(".jar");
}

// One file to look up. The relative path is what an index entry or override is named by, the full
// path is what gets read, and the SHA-1 is the key into the Modrinth answers.
struct ContentFile {
  std::string relative;
  fs::path path;
  std::string sha1;
};

struct ContentScan {
  std::vector<ContentFile> content;
  std::vector<OverrideFile> unpacked;  // the files of unpacked resource and shader packs
};

base::Result<ContentScan> scan_content(const fs::path& folder, const std::vector<std::string>& selected) {
  ContentScan scan;
  for (const auto& name : selected) {
    if (!is_content_folder(name)) continue;
    // The walk skips what it cannot read, but a file that was reached and cannot be hashed is
    // returned as an error.
    const auto take = [&](const WalkedEntry& entry) -> base::Result<void> {
      if (entry.folder) return {};
      // There are three outcomes. "mods/a.jar" is hashed for look-up,
      // "resourcepacks/Foo/pack.mcmeta" is kept as a loose file, and "mods/readme.txt" goes into
      // neither list and so is not exported through this scan.
      if (is_content_file(name, base::to_text(entry.path.filename())))
        scan.content.push_back({entry.relative, entry.path, TRY(mods::file_sha1(entry.path))});
      else if (name != "mods")
        scan.unpacked.push_back({entry.relative, entry.path, std::nullopt});
      return {};
    };
    TRY_VOID(walk(folder, folder / name, Unreadable::passed_by, take));
  }
  return scan;
}

// An error status of a chunk knows none of its files; only a request that could not be sent fails.
base::Result<std::map<std::string, base::Json>> modrinth_matches(const std::vector<ContentFile>& files) {
  std::map<std::string, base::Json> matches;
  for (std::size_t start = 0; start < files.size(); start += lookup_chunk) {
    std::vector<std::string> hashes;
    for (std::size_t i = start; i < std::min(files.size(), start + lookup_chunk); ++i) hashes.push_back(files[i].sha1);
    const auto response = modrinth::versions_by_sha1_response(hashes);
    if (!response) return base::fail(base::Error::custom("Modrinth version_files: " + response.error().inner()));
    // The files of this chunk simply get no match, so they go on to CurseForge or into the
    // overrides and the export still carries them.
    if (!is_success(response->status)) continue;
    const auto answer = base::parse_json(response->body);
    // A success whose body is not a JSON object ends the export, unlike an error status.
    if (!answer) return base::fail(base::Error::custom("Modrinth JSON: " + answer.error().inner()));
    if (!answer->value.is_object()) return base::fail(base::Error::custom("Modrinth JSON: ответ не объект"));
    // Keys are lowered here because the caller looks them up by the file's own digest, and the map
    // compares case exactly.
    for (const auto& [hash, version] : answer->value.items()) matches[base::ascii_lower(hash)] = version;
  }
  return matches;
}

// Files CurseForge knows by fingerprint. Without a key, or when CurseForge does not answer with a
// success, they stay overrides.
base::Result<std::vector<std::optional<base::Json>>> curseforge_entries(const std::vector<ContentFile>& files) {
  // Runs parallel to the input: slot i belongs to file i and stays empty when nothing is known
  // about it. The caller relies on that order to pair them again.
  std::vector<std::optional<base::Json>> entries(files.size());
  // Returns before a single file is read for its fingerprint.
  if (files.empty() || !curseforge::api_key()) return entries;
  std::vector<std::uint32_t> prints;
  for (const auto& file : files) prints.push_back(TRY(curseforge::file_fingerprint(file.path)));
  std::map<std::uint64_t, base::Json> by_print;
  // A match without a fingerprint gets the default 0, which the test for a positive integer turns
  // away together with negative and non-integer values.
  for (const auto& match : TRY(curseforge::match_fingerprints(prints)))
    if (const auto print = match.value("fingerprint", base::Json(0));
        print.is_number_integer() && print.get<std::int64_t>() > 0)
      by_print[print.get<std::uint64_t>()] = match.value("file", base::Json::object());
  // The look-up goes from files to matches, not the other way round, so two files with the same
  // fingerprint each get an entry under their own relative path.
  for (std::size_t i = 0; i < files.size(); ++i)
    if (const auto found = by_print.find(prints[i]); found != by_print.end())
      entries[i] = curseforge_index_entry(found->second, files[i].relative);
  return entries;
}

// A selected entry other than a content folder: every file below it, or the file itself. A selection
// that would leave the instance adds nothing.
base::Result<void> collect_overrides(const fs::path& folder, std::string_view selected,
                                     std::vector<OverrideFile>& overrides) {
  const auto start = base::contained_join(folder, selected);
  if (!start) return {};
  // Only files are recorded, so an empty folder leaves no trace in a pack. The launcher's own
  // records are held back here; instance.json is added separately in its rewritten form.
  return walk(folder, *start, Unreadable::passed_by, [&](const WalkedEntry& entry) -> base::Result<void> {
    if (!entry.folder && !is_excluded_export_path(entry.relative) &&
        launcher_record(entry.relative) == LauncherRecord::none)
      overrides.push_back({entry.relative, entry.path, std::nullopt});
    return {};
  });
}

// A missing instance.json counts as an empty object, so the index header can still be built; one
// that is there but is not JSON fails the export.
base::Result<base::Json> instance_value(const fs::path& folder) {
  const auto text = TRY(base::read_text_if_exists(folder / "instance.json"));
  if (!text) return base::Json::object();
  auto parsed = base::parse_json(*text);
  if (!parsed) return base::fail(base::Error::json(parsed.error().inner()));
  return std::move(parsed->value);
}

// Takes the first dotted name that exists and stores it at the archive's root without the dot:
// ".icon.png" becomes "icon.png". With no dotted icon nothing is added, and that is no error. The
// undotted names travel only as overrides.
base::Result<void> add_icon(base::zip::Writer& archive, const fs::path& folder) {
  for (const auto name : icon_names)
    if (name.starts_with('.') && base::path_exists(folder / name))
      return archive.add_file(name.substr(1), folder / name);
  return {};
}

base::Result<void> add_overrides(base::zip::Writer& archive, const std::vector<OverrideFile>& overrides) {
  for (const auto& file : overrides) {
    const auto name = "overrides/" + file.relative;
    std::error_code error;
    // Bytes in hand win over the file on disk. This is how the rewritten instance.json goes in,
    // although its entry also names the original as its source.
    if (file.bytes)
      TRY_VOID(archive.add_bytes(name, *file.bytes));
    else if (fs::is_regular_file(file.source, error))  // gone since the index was built: left out
      TRY_VOID(archive.add_file(name, file.source));
  }
  return {};
}

std::size_t file_count(const base::Json& index) {
  const auto files = index.find("files");
  return files != index.end() && files->is_array() ? files->size() : 0;
}

// A closed dialog comes back as a failure, so the callers' TRY leaves before an archive is begun.
base::Result<fs::path> ask_target(base::Dialogs& dialogs, std::string default_name, std::string filter,
                                  std::string extension) {
  auto chosen = dialogs.ask({.kind = base::DialogKind::save_file,
                             .default_name = std::move(default_name),
                             .filters = {{std::move(filter), {std::move(extension)}}}});
  if (!chosen) return base::fail(base::Error::custom(std::string(cancelled)));
  return std::move(*chosen);
}

// A selected folder takes what lies inside it, never a sibling whose name merely begins the same.
bool is_selected(std::string_view relative, const std::vector<std::string>& selected) {
  for (const auto& chosen : selected) {
    std::string_view folder = chosen;
    while (folder.ends_with('/') || folder.ends_with('\\')) folder.remove_suffix(1);
    // An empty selection, or one of slashes alone, selects nothing.
    if (folder.empty()) continue;
    // "config" takes "config" and "config/a.toml" but not "config-old/a.toml", which has "-" at
    // index 6. Reading that index stays in range: a name that starts with the folder and is not
    // equal to it must be longer.
    if (relative == folder || (relative.starts_with(folder) && relative[folder.size()] == '/')) return true;
  }
  return false;
}

}  // namespace

// Goes through the typed record rather than editing the text, then blanks the custom Java path and
// the icon field before writing it out again. The pack exports and the plain zip both use it, so
// neither carries those two values.
base::Result<std::string> exported_instance_json(std::string_view text) {
  auto record = base::parse_as<config::InstanceConfig>(text);
  if (!record)
    return base::fail(
        base::Error::custom(fmt::format("instance.json: некорректный JSON ({})", record.error().inner())));
  if (record->settings) record->settings->custom_java_path.clear();
  record->icon.clear();
  return config::instance_config_to_pretty_json(*record);
}

// Sorts each scanned file into the index or the overrides, then adds the rest of the selection,
// the rewritten instance.json and the icons. Nothing is written to disk here: overrides mostly
// hold paths that are read later, so the caller's hold must outlast the archive.
base::Result<ExportIndex> build_export_index(game::Progress& progress, const fs::path& folder,
                                             const std::vector<std::string>& selected, std::string_view id,
                                             CurseforgeLookup curseforge) {
  auto scan = TRY(scan_content(folder, selected));
  // At least 1, so that an instance without content files does not report progress out of zero.
  const std::uint64_t total = std::max<std::uint64_t>(scan.content.size(), 1);
  progress.send("Экспорт: поиск модов на Modrinth…", 0, total);
  const auto matches = TRY(modrinth_matches(scan.content));

  base::Json entries = base::Json::array();
  ExportIndex built;
  std::vector<ContentFile> candidates;
  for (const auto& file : scan.content) {
    const auto found = matches.find(file.sha1);
    // A hash that Modrinth knows may still yield no index entry; the file is then treated like an
    // unknown one.
    auto entry = found == matches.end() ? std::nullopt : modrinth_index_entry(found->second, file.sha1, file.relative);
    if (entry)
      entries.push_back(std::move(*entry));
    else if (curseforge == CurseforgeLookup::on)
      candidates.push_back(file);
    else
      built.overrides.push_back({file.relative, file.path, std::nullopt});
  }
  // Files that reach this point are not in the overrides yet, so each must end either in the index
  // or there.
  if (!candidates.empty()) {
    progress.send("Экспорт: поиск на CurseForge…", scan.content.size() / 2, total);
    const auto found = TRY(curseforge_entries(candidates));
    for (std::size_t i = 0; i < candidates.size(); ++i)
      if (found[i])
        entries.push_back(*found[i]);
      else
        built.overrides.push_back({candidates[i].relative, candidates[i].path, std::nullopt});
  }

  const auto instance = TRY(instance_value(folder));
  built.index = index_header(instance, id);
  // Set after the header is built, since the header assignment replaces the whole index.
  built.index["files"] = std::move(entries);
  for (auto& file : scan.unpacked) built.overrides.push_back(std::move(file));
  for (const auto& name : selected)
    if (!is_content_folder(name)) TRY_VOID(collect_overrides(folder, name, built.overrides));
  // Text that is no JSON has already failed above; what can still fail here is JSON that does not
  // fit the instance record.
  if (const auto text = TRY(base::read_text_if_exists(folder / "instance.json")))
    built.overrides.push_back({"instance.json", folder / "instance.json", TRY(exported_instance_json(*text))});
  // Every icon that exists is added, not just the first, so a dotted icon is found both here and
  // at the archive's root.
  for (const auto name : icon_names)
    if (base::path_exists(folder / name)) built.overrides.push_back({std::string(name), folder / name, std::nullopt});
  progress.send("Экспорт пака: готово", total, total);
  return built;
}

base::Result<std::string> write_velkpack(base::Events& events, std::string_view id,
                                         const std::vector<std::string>& selected, const fs::path& target) {
  game::Progress progress(events, std::nullopt);
  // TRY returns from this lambda only, so the progress line below is cleared after a failure as
  // well as after a success.
  auto written = [&]() -> base::Result<std::string> {
    const auto hold = TRY(hold_instance(id, InstanceUse::reading));
    const auto folder = TRY(existing_instance(id));
    auto manifest = TRY(build_pack_manifest(folder, selected));
    manifest["modrinthIndexed"] = true;
    const auto built = TRY(build_export_index(progress, folder, selected, id, CurseforgeLookup::on));
    // Opened once the manifest and the look-ups have succeeded, so their failures come before any
    // archive is begun.
    auto archive = TRY(base::zip::Writer::create(target));
    TRY_VOID(archive.add_bytes(manifest_name, base::to_pretty(manifest)));
    TRY_VOID(archive.add_bytes(index_name, base::to_pretty(built.index)));
    TRY_VOID(add_icon(archive, folder));
    TRY_VOID(add_overrides(archive, built.overrides));
    TRY_VOID(archive.finish());
    return fmt::format(".velkpack: {} в индексе (Modrinth+CF), {} в overrides, мета в velkpack.json",
                       file_count(built.index), built.overrides.size());
  }();
  progress.clear_if_shown();
  return written;
}

base::Result<std::string> write_instance_zip(std::string_view id, const std::vector<std::string>& selected,
                                             const fs::path& target) {
  const auto hold = TRY(hold_instance(id, InstanceUse::reading));
  const auto folder = TRY(existing_instance(id));
  auto archive = TRY(base::zip::Writer::create(target));
  // The target may lie inside the instance. The walk would then meet the half-written archive, or
  // an older file at the target, and pack it into itself.
  const auto partial = archive.partial_path();
  const auto add = [&](const WalkedEntry& entry) -> base::Result<void> {
    if (entry.path == partial || entry.path == target) return {};
    // Tested before the selection, so the instance's record goes in whether it was selected or
    // not, and always rewritten. Only the one at the top counts: "config/instance.json" is an
    // ordinary file.
    if (entry.relative == "instance.json" && !entry.folder) {
      const auto text = TRY(base::read_file(entry.path));
      const auto exported = exported_instance_json(text);
      // The plain archive reports a record it cannot carry as a file error, holding the record's own text.
      if (!exported) return base::fail(base::Error::io(exported.error().display()));
      return archive.add_bytes("instance.json", *exported);
    }
    if (!is_selected(entry.relative, selected) || is_excluded_export_path(entry.relative)) return {};
    // Folders get entries of their own, marked by the trailing "/", so empty ones survive in the
    // plain zip.
    return entry.folder ? archive.add_folder(entry.relative + "/") : archive.add_file(entry.relative, entry.path);
  };
  // Here an unreadable entry fails the export, while the pack exports pass it by.
  TRY_VOID(walk(folder, folder, Unreadable::fails, add));
  TRY_VOID(archive.finish());
  return std::string("Сборка экспортирована");
}

// The place is asked once the look-ups have run, when the archive is ready to be written.
base::Result<std::string> export_mrpack(base::Events& events, base::Dialogs& dialogs, std::string_view id,
                                        const std::vector<std::string>& selected) {
  game::Progress progress(events, std::nullopt);
  auto written = [&]() -> base::Result<std::string> {
    // Held from the look at the files until the archive is written, the choice of its place included.
    const auto hold = TRY(hold_instance(id, InstanceUse::reading));
    const auto folder = TRY(existing_instance(id));
    // With CurseForge off, files that Modrinth does not know go straight into the overrides.
    const auto built = TRY(build_export_index(progress, folder, selected, id, CurseforgeLookup::off));
    const auto target = TRY(ask_target(dialogs, instance_id_from_name(id) + ".mrpack", "Modrinth Pack", "mrpack"));
    auto archive = TRY(base::zip::Writer::create(target));
    TRY_VOID(archive.add_bytes(index_name, base::to_pretty(built.index)));
    TRY_VOID(add_icon(archive, folder));
    TRY_VOID(add_overrides(archive, built.overrides));
    TRY_VOID(archive.finish());
    return fmt::format(".mrpack: {} в индексе Modrinth, {} в overrides", file_count(built.index),
                       built.overrides.size());
  }();
  progress.clear_if_shown();
  return written;
}

base::Result<std::string> export_velkpack(base::Events& events, base::Dialogs& dialogs, std::string_view id,
                                          const std::vector<std::string>& selected) {
  // The place is asked first; the instance is looked up when the archive is written.
  const auto target = TRY(ask_target(dialogs, instance_id_from_name(id) + ".velkpack", "VelkPack", "velkpack"));
  return write_velkpack(events, id, selected, target);
}

// The success message is dropped and the path is returned instead. The file is left in place for
// the caller.
base::Result<std::string> export_velkpack_to_temp(base::Events& events, std::string_view id,
                                                  const std::vector<std::string>& selected) {
  const auto target = TRY(new_temporary_path("qv_chat_", ".velkpack"));
  TRY_VOID(write_velkpack(events, id, selected, target));
  return base::to_text(target);
}

base::Result<std::string> export_instance_zip(base::Dialogs& dialogs, std::string_view id,
                                              const std::vector<std::string>& selected) {
  // Checked before the dialog, so an unknown id fails without asking for a place. The writer
  // checks again under its hold, since the instance may have gone while the dialog was open.
  TRY_VOID(existing_instance(id));
  const auto target = TRY(ask_target(dialogs, std::string(id) + ".zip", "ZIP Archive", "zip"));
  return write_instance_zip(id, selected, target);
}

}  // namespace core::modpack
