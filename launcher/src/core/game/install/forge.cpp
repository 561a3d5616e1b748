/*
 * Brings a Forge version's Maven files and installer jar onto the disk, and later swaps the
 * version's wrapper record for the one inside that jar. The steps share no memory: what they pass
 * on lies in the libraries folder and the version's folder. The download comes first, since both
 * the list of processor outputs and the swap find the installer there and read it the same way.
 * The swap can be tried after every download, because it leaves the record alone until the files
 * it waits for exist.
 */
#include "core/game/install/forge.hpp"

#include <cstdio>
#include <fstream>
#include <vector>

#include <fmt/format.h>

#include "base/files.hpp"
#include "base/paths.hpp"
#include "base/text.hpp"
#include "base/zip.hpp"
#include "config/data_root.hpp"
#include "core/game/install/libraries.hpp"
#include "core/utils/maven.hpp"

namespace core::game {

namespace {

// Installer profiles are a few hundred kilobytes; anything far larger is not one.
constexpr std::size_t profile_size_limit = 64 * 1024 * 1024;

// The length goes along as the precision because a string_view need not end in a zero byte.
void say(std::string_view line) { std::fprintf(stderr, "[Pellisar] Forge: %.*s\n", int(line.size()), line.data()); }

// Lower-casing first makes "x.ForgeWrapper.Main" match. A record without a text mainClass counts
// as no wrapper, so callers that go on to read mainClass must check it themselves.
bool names_wrapper(const base::Json& document) {
  if (!document.is_object() || !document.contains("mainClass") || !document["mainClass"].is_string()) return false;
  return base::to_lower(document["mainClass"].get<std::string>()).find("forgewrapper") != std::string::npos;
}

bool is_installer(const Library& entry) { return maven::classifier(entry.name) == "installer"; }

// Answers where the version's copy belongs, whether or not it exists yet; nullopt when the id has
// no version folder.
std::optional<std::filesystem::path> installer_file(std::string_view version_id) {
  const auto folder = version_folder(version_id);
  if (!folder) return std::nullopt;
  return *folder / "installer.jar";
}

// The version's own copy wins over one in the libraries folder. That second place matters while
// the copy has not been made, and needs the record's mavenFiles to name it.
std::optional<std::filesystem::path> find_installer(std::string_view version_id, const base::Json& record) {
  if (auto own = installer_file(version_id); own && base::path_exists(*own)) return own;
  if (!record.contains("mavenFiles") || !record["mavenFiles"].is_array()) return std::nullopt;
  for (const auto& value : record["mavenFiles"]) {
    // An entry without a text name ends the search, while an installer that is not on disk only
    // moves it on to the next entry.
    if (!value.is_object() || !value.contains("name") || !value["name"].is_string()) return std::nullopt;
    if (maven::classifier(value["name"].get<std::string>()) != "installer") continue;
    auto entry = library_from_json(value);
    if (!entry) return std::nullopt;
    auto file = base::contained_join(libraries_folder(), library_artifact_path(*entry));
    if (file && base::path_exists(*file)) return std::move(*file);
  }
  return std::nullopt;
}

// Both values are parsed JSON of unchecked shape: callers test for an object before they look up
// keys.
struct InstallerFiles {
  base::Json version;
  base::Json install_profile;  // null when the installer has none
};

// Fails when the archive cannot be read or version.json is absent or broken, since nothing can
// replace the record without it.
base::Result<InstallerFiles> read_installer(const std::filesystem::path& installer) {
  auto reader = TRY(base::zip::Reader::open(installer));
  std::optional<std::string> version_text;
  std::optional<std::string> profile_text;
  // One pass over the archive, so the two entries may come in either order. Each is read while the
  // reader stands on it, before next() moves on.
  while (auto entry = TRY(reader.next())) {
    if (entry->name == "version.json") version_text = TRY(reader.read(profile_size_limit));
    if (entry->name == "install_profile.json") profile_text = TRY(reader.read(profile_size_limit));
  }
  const auto where = base::to_text(installer);
  if (!version_text)
    return base::fail(base::Error::custom(fmt::format("нет version.json в {}: entry not found", where)));
  auto version = base::parse_json(*version_text);
  if (!version)
    return base::fail(base::Error::custom(fmt::format("version.json в {}: {}", where, version.error().inner())));
  InstallerFiles files{std::move(version->value), nullptr};
  // A profile that does not parse stays null, as if the installer had none; no outputs are then
  // known from it.
  if (profile_text)
    if (auto profile = base::parse_json(*profile_text)) files.install_profile = std::move(profile->value);
  return files;
}

// Every library the installer's version.json lists that applies here must be in the libraries folder.
bool promote_forge_libraries(const base::Json& profile) {
  // Without a list there is nothing to wait for, so the answer is yes.
  if (!profile.contains("libraries") || !profile["libraries"].is_array()) return true;
  for (const auto& value : profile["libraries"]) {
    const auto entry = library_from_json(value);
    // Entries that cannot be parsed, have a blank name or belong to another system must not hold
    // the profile back for good.
    if (!entry || base::trim(entry->name).empty() || !applies_here(*entry)) continue;
    const auto relative = library_artifact_path(*entry);
    const auto file = base::contained_join(libraries_folder(), relative);
    // A path that contained_join refuses counts as missing, so it holds the profile back like an
    // absent file.
    if (file && base::path_exists(*file)) continue;
    std::fprintf(stderr,
                 "[Pellisar] Forge promote: нет «%s» в libraries — Bootstrap отложен (нужен ForgeWrapper до "
                 "постпроцессоров).\n",
                 relative.c_str());
    return false;
  }
  return true;
}

// The key and the relative path serve the message about a missing output; the full path is what
// gets tested on disk.
struct ProcessorOutput {
  std::string key;  // its name under `data`
  std::string relative;
  std::filesystem::path file;
};

// The client files the installer's processors write, named under `data` as "[coordinate]".
std::vector<ProcessorOutput> client_outputs(const base::Json& install_profile) {
  std::vector<ProcessorOutput> outputs;
  if (!install_profile.is_object() || !install_profile.contains("data") || !install_profile["data"].is_object())
    return outputs;
  for (const auto& [key, value] : install_profile["data"].items()) {
    if (!value.is_object() || !value.contains("client") || !value["client"].is_string()) continue;
    const auto& text = value["client"].get_ref<const std::string&>();
    // Only bracketed values name files: "[a:b:1]" has 7 characters, and the 5 from index 1 give
    // "a:b:1". The length test drops "[]", which would leave an empty coordinate.
    if (text.size() < 3 || !text.starts_with('[') || !text.ends_with(']')) continue;
    auto relative = maven::path(std::string_view(text).substr(1, text.size() - 2));
    if (auto file = base::contained_join(libraries_folder(), relative))
      outputs.push_back({key, std::move(relative), std::move(*file)});
  }
  return outputs;
}

// Until every output exists the processors have not run, and the game cannot start from the
// installer's profile.
bool processor_outputs_present(const base::Json& install_profile) {
  // An empty list passes, so an installer that names no client outputs does not block the swap.
  for (const auto& output : client_outputs(install_profile)) {
    if (base::path_exists(output.file)) continue;
    say(fmt::format("нет «{}» ({}) — процессоры установщика ещё не отработали, профиль остаётся ForgeWrapper.",
                    output.relative, output.key));
    return false;
  }
  return true;
}

// Builds the new record from nothing, so what is not named here, such as the old mavenFiles, is
// not carried over. The id and the parent stay the launcher's own, which keeps the version's
// folder and chain valid. The caller must have checked that the installer has a mainClass.
base::Json merged_profile(std::string_view version_id, const base::Json& old, const base::Json& installer) {
  base::Json merged = base::Json::object();
  merged["id"] = version_id;
  merged["inheritsFrom"] = old.contains("inheritsFrom") ? old["inheritsFrom"] : base::Json(nullptr);
  merged["mainClass"] = installer["mainClass"];
  // These describe how the new main class is started, so the wrapper's values are dropped even
  // when the installer has none.
  for (const auto* key : {"arguments", "libraries", "logging"})
    if (installer.contains(key)) merged[key] = installer[key];
  // Here the old value fills a gap: with "assets" set to "5" in the old record and absent from the
  // installer, the result keeps "5".
  for (const auto* key : {"assets", "assetIndex", "javaVersion"}) {
    if (installer.contains(key))
      merged[key] = installer[key];
    else if (old.contains(key))
      merged[key] = old[key];
  }
  return merged;
}

}  // namespace

// Any failure on the way gives an empty set, so the caller then excuses no missing file. Paths are
// normalized because the caller looks up normalized paths.
std::set<std::filesystem::path> processor_outputs(std::string_view version_id) {
  std::set<std::filesystem::path> files;
  const auto record = load_version_json(version_id);
  if (!record || !*record) return files;
  const auto installer = find_installer(version_id, **record);
  if (!installer) return files;
  const auto contents = read_installer(*installer);
  if (!contents) return files;
  for (const auto& output : client_outputs(contents->install_profile)) files.insert(output.file.lexically_normal());
  return files;
}

// The prefix decides, not the word: "1.20-forge-47" is no Forge id here, though it passes the
// looser test for copying the client jar.
bool is_forge_version_id(std::string_view version_id) {
  return version_id.starts_with("forge-") || version_id.starts_with("neoforge-");
}

std::vector<FailedJob> download_forge_files(const std::vector<Library>& maven_files, std::string_view version_id,
                                            Progress& progress) {
  if (maven_files.empty()) return {};
  std::vector<DownloadJob> jobs;
  std::optional<DownloadJob> installer_source;
  const auto installer = installer_file(version_id);
  for (const auto& entry : maven_files) {
    const auto relative = library_artifact_path(entry);
    auto file = base::contained_join(libraries_folder(), relative);
    if (!file) continue;
    const auto* artifact = entry.downloads && entry.downloads->is_object() && entry.downloads->contains("artifact")
                               ? &(*entry.downloads)["artifact"]
                               : nullptr;
    const auto own_url = artifact ? nonempty_text(*artifact, "url") : std::nullopt;
    // The artifact's own url goes first, else the repository base with the path put straight
    // behind it: "r/" and "a/b.jar" give "r/a/b.jar", so the base must bring the slash.
    DownloadJob job{own_url.value_or(repository_base(entry, RepositoryRule::forge_file) + relative), *file,
                    artifact ? sha1_of(*artifact) : std::nullopt, Need::required,
                    artifact ? size_of(*artifact) : std::nullopt};
    // Copied before the job is moved into the batch, and kept even when the libraries folder
    // already has the file, since the version's copy may still be missing. With several installer
    // entries the last one counts.
    if (is_installer(entry)) installer_source = job;
    // Presence is enough here; a file already on disk is not compared with its digest.
    if (!base::path_exists(*file)) jobs.push_back(std::move(job));
  }
  auto failures = run_download_batch(BatchKind::forge_file, unique_by_path(std::move(jobs)), progress);
  // The batch's failures are the whole answer when the id has no folder, the copy is already
  // there, or no entry names an installer.
  if (!installer || base::path_exists(*installer) || !installer_source) return failures;

  // The batch put the installer into the libraries folder; the version's copy comes from there.
  auto version_copy = *installer_source;
  // Only the target changes; url, digest and size stay, so a direct download is held to the same
  // rules as the batch's.
  version_copy.path = *installer;
  // When the batch did not bring the installer, it is asked for once more, straight into the
  // version's folder.
  auto provided = base::path_exists(installer_source->path) ? base::copy_whole(installer_source->path, *installer)
                                                            : download_job(version_copy);
  if (!provided) {
    std::fprintf(stderr, "[ERROR] Ошибка скачивания installer.jar: %s\n", provided.error().display().c_str());
    failures.push_back({std::move(version_copy), std::move(provided).error()});
  }
  return failures;
}

base::Result<void> copy_client_jar_for_forge(std::string_view version_id, std::string_view jar_id,
                                             const std::filesystem::path& jar) {
  if (version_id.find("forge") == std::string_view::npos || !base::path_exists(jar)) return {};
  const auto libraries = libraries_folder();
  // The same name serves twice: for "X" the copy is X/client-X-official.jar.
  const auto dir = list_client_jar_dirs(jar_id, libraries);
  const auto copy = libraries / "net" / "minecraft" / "client" / base::to_path(dir) /
                    base::to_path(fmt::format("client-{}-official.jar", dir));
  if (base::path_exists(copy)) return {};
  TRY_VOID(base::copy_whole(jar, copy));
  std::fprintf(stderr, "[DEBUG] Client.jar скопирован для Forge (maven client dir «%s»): %s\n", dir.c_str(),
               base::to_text(copy).c_str());
  return {};
}

// An unmet condition answers success and leaves the record as it was, so a version that still
// needs its wrapper does not fail the download. Errors come only from loading or saving the
// record. After a swap mainClass names no wrapper, and the next call stops at the first test.
base::Result<void> apply_forge_installer_profile(std::string_view version_id) {
  const auto record = TRY(load_version_json(version_id));
  if (!record || !names_wrapper(*record) || !is_forge_version_id(version_id)) return {};
  const auto installer = find_installer(version_id, *record);
  if (!installer) {
    say("installer.jar не найден — профиль остаётся ForgeWrapper (нужна загрузка файлов).");
    return {};
  }
  auto files = read_installer(*installer);
  if (!files) {
    say(files.error().display());
    return {};
  }
  const auto& profile = files->version;
  // An installer whose own record starts the wrapper has nothing better to offer, and one without
  // a text mainClass could not be merged.
  if (!profile.is_object() || !profile.contains("mainClass") || !profile["mainClass"].is_string() ||
      names_wrapper(profile))
    return {};
  if (!promote_forge_libraries(profile) || !processor_outputs_present(files->install_profile)) return {};
  TRY_VOID(save_version_json(version_id, merged_profile(version_id, *record, profile)));
  say(fmt::format("профиль «{}» переведён на {} (version.json из установщика).", version_id,
                  profile["mainClass"].get<std::string>()));
  return {};
}

}  // namespace core::game
