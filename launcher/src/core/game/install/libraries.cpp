/*
 * Turns a version's library records into two things: download jobs for the jars that are absent,
 * and a flat folder of native files. Each record first passes the system rules, then its path is
 * taken from the record itself or built from its Maven name. The download and extraction steps
 * derive a natives path through the same two functions, so the jar that was fetched is the one
 * opened later. Extraction therefore belongs after the downloads: a jar that is not on disk yet is
 * passed over without an error.
 */
#include "core/game/install/libraries.hpp"

#include <algorithm>
#include <filesystem>

#include "base/files.hpp"
#include "base/paths.hpp"
#include "base/text.hpp"
#include "base/zip.hpp"
#include "config/data_root.hpp"
#include "config/services.hpp"
#include "core/instance/orderings.hpp"
#include "core/utils/maven.hpp"
#include "platform/system.hpp"

namespace core::game {

namespace {

// The natives jars name the word size of the system they are for; every supported system is 64-bit.
constexpr std::string_view arch_bits = "64";

// The pointer borrows from `object`, so it must not outlive it. A non-object answers nullptr like
// a missing key, which lets callers walk nested records without checking each level's type.
const base::Json* member(const base::Json& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  const auto found = object.find(std::string(key));
  return found == object.end() ? nullptr : &*found;
}

std::string with_slash(std::string base) {
  if (!base.ends_with('/')) base += '/';
  return base;
}

// The relative path may come straight from a downloaded record, so it goes through contained_join.
// When that refuses, the callers skip the jar instead of failing.
std::optional<std::filesystem::path> in_libraries(std::string_view relative) {
  auto joined = base::contained_join(libraries_folder(), relative);
  if (!joined) return std::nullopt;
  return std::move(*joined);
}

// A record with no `downloads` at all still gets a job, with its path from the Maven name and its
// address from repository_base.
std::optional<DownloadJob> main_artifact_job(const Library& library) {
  const base::Json* artifact = nullptr;
  if (library.downloads) {
    artifact = member(*library.downloads, "artifact");
    // `downloads` without an `artifact` describes a library with nothing but natives jars, so
    // there is no main file to fetch.
    if (!artifact) return std::nullopt;
  }
  const auto relative = library_artifact_path(library);
  const auto file = in_libraries(relative);
  // Existence alone decides here; the SHA-1 and size are not compared with the file on disk, they
  // only travel in the job.
  if (!file || base::path_exists(*file)) return std::nullopt;
  // An empty `url` counts as none and falls back to the repository address.
  const auto own_url = artifact ? nonempty_text(*artifact, "url") : std::nullopt;
  return DownloadJob{own_url.value_or(repository_base(library, RepositoryRule::library) + relative), *file,
                     artifact ? sha1_of(*artifact) : std::nullopt, Need::required,
                     artifact ? size_of(*artifact) : std::nullopt};
}

// Unlike the main artifact, a natives jar has no repository fallback: without a textual `url`
// under its classifier there is no job.
std::optional<DownloadJob> natives_job(const Library& library) {
  const auto classifier = native_classifier(library);
  if (!classifier || !library.downloads) return std::nullopt;
  const auto* classifiers = member(*library.downloads, "classifiers");
  const auto* entry = classifiers ? member(*classifiers, *classifier) : nullptr;
  const auto url = entry ? member(*entry, "url") : nullptr;
  if (!url || !url->is_string()) return std::nullopt;
  const auto file = in_libraries(native_artifact_path(library, *classifier));
  if (!file || base::path_exists(*file)) return std::nullopt;
  return DownloadJob{url->get<std::string>(), *file, sha1_of(*entry), Need::required, size_of(*entry)};
}

// Copies one archive entry into the natives folder under the last component of its name.
void unpack_native_entry(base::zip::Reader& reader, const base::zip::Entry& entry,
                         const std::filesystem::path& natives) {
  // META-INF holds the jar's manifest and signatures, which are of no use beside the native files.
  if (entry.type != base::zip::EntryType::file || entry.name.starts_with("META-INF")) return;
  if (entry.name.ends_with('/') || entry.name.ends_with('\\')) return;
  // Folders inside the jar are flattened: `windows/x64/foo.dll` is written as `foo.dll`. Both
  // separators are searched, and entries sharing a last component aim at the same file.
  const auto cut = entry.name.find_last_of("/\\");
  const auto name =
      cut == std::string::npos ? std::string_view(entry.name) : std::string_view(entry.name).substr(cut + 1);
  if (!base::is_plain_name(name)) return;
  (void)reader.read_to_file(natives / base::to_path(name));
}

// Best effort: a jar that does not open is skipped, and an entry that fails to write does not stop
// the ones after it.
void unpack_natives_jar(const std::filesystem::path& jar, const std::filesystem::path& natives) {
  auto reader = base::zip::Reader::open(jar);
  if (!reader) return;
  for (;;) {
    auto entry = reader->next();
    // A read error and the regular end of the archive both stop here; files already written stay.
    if (!entry || !*entry) return;
    unpack_native_entry(*reader, **entry, natives);
  }
}

}  // namespace

std::optional<std::string> nonempty_text(const base::Json& object, std::string_view key) {
  const auto* value = member(object, key);
  if (!value || !value->is_string() || value->get_ref<const std::string&>().empty()) return std::nullopt;
  return value->get<std::string>();
}

std::optional<std::string> sha1_of(const base::Json& artifact) { return nonempty_text(artifact, "sha1"); }

// Only an unsigned JSON integer counts: 1234 is taken, while -1, 12.5 and "1234" give nullopt.
std::optional<std::uint64_t> size_of(const base::Json& record) {
  const auto* size = record.is_object() ? member(record, "size") : nullptr;
  if (!size || !size->is_number_unsigned()) return std::nullopt;
  return size->get<std::uint64_t>();
}

// With `[{allow}, {disallow, os: osx}]`, linux matches only the first rule and gets true; osx
// matches both, so `refused` makes it false. With `[{allow, os: osx}]` alone, linux matches
// nothing and gets false.
bool rules_allow(const std::optional<std::vector<base::Json>>& rules, std::string_view system) {
  if (!rules || rules->empty()) return true;
  bool allowed = false;
  bool refused = false;
  for (const auto& rule : *rules) {
    const auto* action_value = member(rule, "action");
    const std::string action = action_value && action_value->is_string() ? action_value->get<std::string>() : "allow";
    const auto* os = member(rule, "os");
    const auto* os_name = os ? member(*os, "name") : nullptr;
    // A rule fails to match only when it names a different system; an `os` without a textual name
    // matches everywhere.
    const bool matches = !(os_name && os_name->is_string() && os_name->get_ref<const std::string&>() != system);
    if (!matches) continue;
    if (action == "disallow") refused = true;
    // An allow that carries an `os` settles the answer at once, whatever disallow was met before
    // it or follows.
    if (action == "allow" && os) return true;
    if (action == "allow") allowed = true;
  }
  return allowed && !refused;
}

bool applies_here(const Library& library) { return rules_allow(library.rules, platform::system_name()); }

std::string library_artifact_path(const Library& library) {
  if (library.downloads) {
    const auto* artifact = member(*library.downloads, "artifact");
    const auto* path = artifact ? member(*artifact, "path") : nullptr;
    if (path && path->is_string()) {
      const auto trimmed = base::trim(path->get_ref<const std::string&>());
      if (!trimmed.empty()) return base::replace_all(trimmed, "\\", "/");
    }
  }
  return maven::path(library.name);
}

// For example, `natives-windows-${arch}` becomes `natives-windows-64`. The expanded text is also
// the key looked up under `classifiers`.
std::optional<std::string> native_classifier(const Library& library) {
  if (!library.natives) return std::nullopt;
  const auto* classifier = member(*library.natives, platform::system_name());
  if (!classifier || !classifier->is_string()) return std::nullopt;
  return base::replace_all(classifier->get_ref<const std::string&>(), "${arch}", arch_bits);
}

std::string native_artifact_path(const Library& library, std::string_view classifier) {
  if (library.downloads) {
    const auto* classifiers = member(*library.downloads, "classifiers");
    const auto* entry = classifiers ? member(*classifiers, classifier) : nullptr;
    const auto* path = entry ? member(*entry, "path") : nullptr;
    if (path && path->is_string()) return path->get<std::string>();
  }
  return maven::path(library.name, classifier);
}

std::filesystem::path libraries_folder() { return config::data_root_dir() / "libraries"; }

// The dash in the prefix keeps neighbouring versions apart: `1.20` accepts `1.20-x` but not
// `1.20.1-x`. If the folder cannot be read or nothing matches, the version itself is the answer.
std::string list_client_jar_dirs(std::string_view version, const std::filesystem::path& libraries) {
  std::vector<std::string> names;
  std::error_code error;
  const std::string prefix = std::string(version) + "-";
  for (const auto& entry : std::filesystem::directory_iterator(libraries / "net" / "minecraft" / "client", error)) {
    const auto name = base::to_text(entry.path().filename());
    std::error_code type_error;
    if (!entry.is_directory(type_error)) continue;
    if (name == version || name.starts_with(prefix)) names.push_back(name);
  }
  sort_by_u64_desc(names);
  return names.empty() ? std::string(version) : names.front();
}

// The first match wins, starting with the library's own `url`. Each answer ends in a slash,
// because callers append the relative path directly.
std::string repository_base(const Library& library, RepositoryRule rule) {
  if (library.url) return with_slash(*library.url);
  if (library.name.starts_with("net.minecraftforge")) return with_slash(config::service("forge_maven"));
  if (library.name.starts_with("net.neoforged")) return with_slash(config::service("neoforge_maven")) + "releases/";
  // The emptiness test matters: starts_with is true for an empty prefix, so an unset group would
  // claim every library that gets this far.
  const auto wrapper_group = config::service("forge_wrapper_group");
  if (rule == RepositoryRule::library && !wrapper_group.empty() && library.name.starts_with(wrapper_group))
    return with_slash(config::service("launcher_meta_maven"));
  return with_slash(config::service("game_libraries"));
}

std::vector<DownloadJob> plan_library_jobs(const std::vector<Library>& libraries) {
  std::vector<DownloadJob> jobs;
  for (const auto& library : libraries) {
    if (!applies_here(library)) continue;
    if (auto job = main_artifact_job(library)) jobs.push_back(std::move(*job));
    if (auto job = natives_job(library)) jobs.push_back(std::move(*job));
  }
  // Different records can lead to the same file, so duplicates are dropped over the whole list.
  return unique_by_path(std::move(jobs));
}

// Only a failure to create the folder is reported. An id without a version folder is a success
// with nothing done, and files already in the natives folder are not cleared first.
base::Result<void> extract_version_natives(const std::vector<Library>& libraries, std::string_view version_id) {
  const auto folder = version_folder(version_id);
  if (!folder) return {};
  const auto natives = *folder / "natives";
  TRY_VOID(base::create_folders(natives));
  for (const auto& library : libraries) {
    const auto classifier = native_classifier(library);
    if (!classifier || !applies_here(library)) continue;
    const auto jar = in_libraries(native_artifact_path(library, *classifier));
    if (jar && base::path_exists(*jar)) unpack_natives_jar(*jar, natives);
  }
  return {};
}

}  // namespace core::game
