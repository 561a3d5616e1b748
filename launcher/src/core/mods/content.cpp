/*
 * Lists, counts, renames, deletes and adds the files of an instance's content folders, and keeps a
 * JSON map of records for each folder, keyed by the file name without ".disabled". A listing joins
 * the directory entries with that map. Toggling only renames the file, so its record stays
 * attached in both states. Toggle, delete and drop take the instance hold and keep it until they
 * return, while listing and counting take none. File and folder names from the caller must pass
 * base::is_plain_name before they are joined to a path.
 */
#include "core/mods/content.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <fstream>
#include <system_error>
#include <thread>

#include <fmt/format.h>

#include "base/files.hpp"
#include "base/paths.hpp"
#include "base/tasks.hpp"
#include "base/text.hpp"
#include "core/instance/content_meta.hpp"
#include "core/instance/folders.hpp"
#include "core/instance/hold.hpp"
#include "platform/digest.hpp"

namespace core::mods {

namespace {

// The folders that a metadata reset clears and that a dropped file may go to. Listing does not
// consult this array: there any plain folder name is accepted.
constexpr std::array<std::string_view, 3> content_folders = {"mods", "resourcepacks", "shaderpacks"};

// Pack folders differ from "mods" in two ways: ".zip" files are listed, and so are unpacked packs,
// which are directories.
bool holds_packs(std::string_view folder) { return folder == "resourcepacks" || folder == "shaderpacks"; }

// One ".disabled" is cut off before the extension is tested, so "a.zip.disabled" is listed in
// "resourcepacks" but not in "mods". The test is case-sensitive: "A.JAR" is not listed, which is
// why dropped files get their extension lowered.
bool is_listed_file(std::string_view name, std::string_view folder) {
  std::vector<std::string_view> extensions = {".jar"};
  if (holds_packs(folder)) extensions.push_back(".zip");
  if (name.ends_with(disabled_suffix)) name.remove_suffix(disabled_suffix.size());
  return std::ranges::any_of(extensions, [&](auto extension) { return name.ends_with(extension); });
}

base::Error refused_name(std::string_view name) {
  return base::Error::custom(fmt::format("Недопустимое имя: {}", name));
}

// A refused id and an instance whose directory is not there give the same error. content_folder,
// in contrast, only builds a path and does not look at the disk.
base::Result<fs::path> existing_instance(std::string_view instance_id) {
  const auto folder = instance_folder(instance_id);
  std::error_code error;
  if (!folder || !fs::is_directory(*folder, error)) return base::fail(base::Error::message("Сборка не найдена"));
  return *folder;
}

// The search resumes where the piece was cut out, so repeated pieces go too: "a.jar.jar" without
// ".jar" is "a". `piece` must not be empty, since an empty one is found at every position and the
// loop would not end.
std::string remove_all(std::string text, std::string_view piece) {
  for (auto at = text.find(piece); at != std::string::npos; at = text.find(piece, at)) text.erase(at, piece.size());
  return text;
}

// Looks the record up by clean name, so "b.jar.disabled" finds the record of "b.jar" and gives a
// row with `enabled` false. `hash` stays empty here; hash_rows fills it when the caller wants
// hashes.
ContentRow row_for(std::string filename, bool is_file, const MetaMap& meta) {
  ContentRow row{.filename = filename, .clean_name = strip_disabled_suffix(filename)};
  row.enabled = !filename.ends_with(disabled_suffix);
  if (const auto found = meta.find(row.clean_name); found != meta.end()) {
    row.title = found->second.title;
    row.icon_url = found->second.icon_url;
    row.version_name = found->second.version_name;
    row.project_id = found->second.project_id;
    row.version_id = found->second.version_id;
  } else {
    // Without a record the name has to serve as the title. Only ".jar" is dropped from it: "b.jar"
    // shows as "b", but "p.zip" stays "p.zip".
    row.title = is_file ? remove_all(row.clean_name, ".jar") : row.clean_name;
    row.version_name = is_file ? "Неизвестно" : "Папка";
  }
  return row;
}

// An older launcher kept the metadata inside the content folder; the first listing moves it.
void migrate_legacy_meta(const fs::path& folder, const fs::path& meta) {
  std::error_code error;
  const auto legacy = folder / "mod_meta.json";
  // A metadata file already at the new place wins, and the legacy one is then left where it is.
  if (!fs::exists(legacy, error) || fs::exists(meta, error)) return;
  // The legacy file is removed only after the copy reported success, so its records are not lost
  // to a failed copy.
  if (fs::copy_file(legacy, meta, error)) fs::remove(legacy, error);
}

// Hashes the listed files side by side: a listing of hundreds of mods is bound by the digest, not the disk.
base::Result<void> hash_rows(const fs::path& folder, std::vector<ContentRow>& rows, const std::vector<bool>& is_file) {
  // Each row has a slot of its own, so the threads write to different elements and need no lock.
  // `is_file` is only read here: its packed bits could not be written from several threads at
  // once.
  std::vector<std::optional<base::Error>> failures(rows.size());
  std::atomic<std::size_t> next{0};
  auto work = [&] {
    // The atomic counter hands out each index once, whichever thread asks. At the end each worker
    // draws one index past the last row and stops there.
    for (auto i = next++; i < rows.size(); i = next++) {
      // A directory has no bytes of its own to digest, so its row keeps an empty hash.
      if (!is_file[i]) continue;
      auto digest = file_sha1(folder / base::to_path(rows[i].filename));
      if (digest)
        rows[i].hash = std::move(*digest);
      else
        failures[i] = digest.error();
    }
  };
  // hardware_concurrency may answer 0 when the number is unknown; the clamp makes that 1, and
  // turns 16 into 8.
  const auto workers = std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 8);
  std::vector<std::jthread> threads;
  // A helper the system cannot give leaves its share to those that started and to this thread.
  try {
    // Counting starts at 1 because the calling thread is a worker as well: 8 workers and 3 rows
    // start 2 threads, and one row or none starts no thread.
    for (std::size_t i = 1; i < std::min(workers, rows.size()); ++i) threads.emplace_back(work);
  } catch (const std::system_error&) {
  }
  work();
  // Destroying the jthreads joins them. This has to come before `failures` is read and before the
  // locals that `work` captures by reference go away.
  threads.clear();
  // The first failure in row order is returned, not the first in time. One file that cannot be
  // digested fails the whole call.
  for (auto& failure : failures)
    if (failure) return base::fail(*failure);
  return {};
}

}  // namespace

// Cuts every ".disabled", not just the last: "a.disabled.jar.disabled" becomes "a.jar".
std::string strip_disabled_suffix(std::string_view name) { return remove_all(std::string(name), disabled_suffix); }

base::Result<fs::path> content_folder(std::string_view instance_id, std::string_view folder) {
  if (!base::is_plain_name(folder)) return base::fail(refused_name(folder));
  const auto instance = instance_folder(instance_id);
  if (!instance) return base::fail(refused_name(instance_id));
  return *instance / base::to_path(folder);
}

base::Result<fs::path> meta_path(std::string_view instance_id, std::string_view folder) {
  if (!base::is_plain_name(folder)) return base::fail(refused_name(folder));
  const auto instance = instance_folder(instance_id);
  if (!instance) return base::fail(refused_name(instance_id));
  // A failure to create ".data" is not reported here; the path is returned all the same.
  std::error_code ignored;
  fs::create_directories(*instance / ".data", ignored);
  return *instance / ".data" / base::to_path(fmt::format("{}_meta.json", folder));
}

MetaMap read_meta(const fs::path& file) {
  const auto text = base::read_text_if_exists(file);
  // The outer test catches a failed read, the inner one a missing file. Both give the empty map
  // that unparsable text gives as well.
  if (!text || !*text) return {};
  auto parsed = parse_mod_meta_map(**text);
  return parsed ? std::move(*parsed) : MetaMap{};
}

base::Result<void> write_meta(const fs::path& file, const MetaMap& meta) {
  base::OrderedJson value = base::OrderedJson::object();
  // MetaMap iterates sorted by key, so the records are added in name order whatever the order of
  // the installs. The file is written whole each time.
  for (const auto& [name, record] : meta) value[name] = base::to_ordered_json(record);
  return base::replace_file(file, base::to_pretty(value));
}

base::Result<void> reset_content_metadata(std::string_view instance_id) {
  for (const auto folder : content_folders) {
    const auto file = TRY(meta_path(instance_id, folder));
    std::error_code error;
    // fs::remove returns false without an error when the file does not exist, so a folder that
    // never had records does not fail the reset.
    if (!fs::remove(file, error) && error) return base::fail(base::io_error(error, file));
  }
  return {};
}

std::optional<fs::path> find_content_file(const fs::path& folder, std::string_view clean_name) {
  std::error_code error;
  // The enabled name is tried first and wins when both files exist. Each name is checked before
  // use, as callers pass keys read from the metadata file.
  for (const auto& name : {std::string(clean_name), std::string(clean_name) + std::string(disabled_suffix)}) {
    if (!base::is_plain_name(name)) continue;
    const auto path = folder / base::to_path(name);
    if (fs::is_regular_file(path, error)) return path;
  }
  return std::nullopt;
}

base::Result<std::string> file_sha1(const fs::path& file) {
  return base::file_digest_hex(platform::DigestKind::sha1, file);
}

// Creates the folder if needed, moves legacy metadata, reads the records and then scans the
// directory. Rows come in the order the file system yields them, with no sorting here. A metadata
// file that cannot be read fails the listing, while one that does not parse only leaves the rows
// without records; read_meta would treat both alike.
base::Result<std::vector<ContentRow>> list_content_folder(std::string_view instance_id, std::string_view folder,
                                                          FileHashes hashes) {
  const auto directory = TRY(content_folder(instance_id, folder));
  TRY_VOID(base::create_folders(directory));
  const auto meta_file = TRY(meta_path(instance_id, folder));
  migrate_legacy_meta(directory, meta_file);
  MetaMap meta;
  if (const auto text = TRY(base::read_text_if_exists(meta_file)))
    if (auto parsed = parse_mod_meta_map(*text)) meta = std::move(*parsed);

  // `rows` and `is_file` grow in step, so index i means the same entry in both. hash_rows depends
  // on that.
  std::vector<ContentRow> rows;
  std::vector<bool> is_file;
  std::error_code error;
  fs::directory_iterator entries(directory, error);
  // A directory that cannot be opened is listed as empty, not as an error.
  if (error) return rows;
  for (const auto& entry : entries) {
    auto name = base::to_text(entry.path().filename());
    std::error_code status_error;
    if (entry.is_regular_file(status_error)) {
      if (!is_listed_file(name, folder)) continue;
      rows.push_back(row_for(std::move(name), true, meta));
      is_file.push_back(true);
    } else if (holds_packs(folder) && entry.is_directory(status_error) && !name.starts_with('.')) {
      rows.push_back(row_for(std::move(name), false, meta));
      is_file.push_back(false);
    }
  }
  if (hashes == FileHashes::included) TRY_VOID(hash_rows(directory, rows, is_file));
  return rows;
}

// Counts directory entries, not listed rows: whatever does not start with a dot counts, with no
// look at its extension, so a text file in "mods" adds one. A folder that is missing counts 0 and
// is not created.
base::Result<ContentCounts> content_counts(std::string_view instance_id) {
  const auto instance = TRY(existing_instance(base::trim(instance_id)));
  auto count = [&](std::string_view folder) {
    std::uint64_t visible = 0;
    std::error_code error;
    for (fs::directory_iterator entries(instance / folder, error), end; !error && entries != end;
         entries.increment(error))
      if (!base::to_text(entries->path().filename()).starts_with('.')) ++visible;
    return visible;
  };
  return ContentCounts{
      .mods = count("mods"), .resourcepacks = count("resourcepacks"), .shaderpacks = count("shaderpacks")};
}

base::Result<void> toggle_content_file(std::string_view instance_id, std::string_view folder, std::string_view filename,
                                       Toggle toggle) {
  // Disabling "a.jar.disabled" keeps the name, so the suffix is not doubled; enabling it gives
  // "a.jar".
  std::string new_name = toggle == Toggle::enable              ? strip_disabled_suffix(filename)
                         : filename.ends_with(disabled_suffix) ? std::string(filename)
                                                               : std::string(filename) + std::string(disabled_suffix);
  if (!base::is_plain_name(filename)) return base::fail(refused_name(filename));
  // The new name needs its own check because stripping can change what the name means:
  // "...disabled" becomes "..".
  if (!base::is_plain_name(new_name)) return base::fail(refused_name(new_name));
  const auto hold = TRY(hold_instance(instance_id, InstanceUse::changing));
  const auto directory = TRY(content_folder(instance_id, folder));
  // A file that is gone, or that is already in the wanted state, counts as success and nothing is
  // renamed.
  const auto current = directory / base::to_path(filename);
  // The occupied test on this path uses symlink_status, which does not follow links, so even a
  // link pointing nowhere blocks the rename.
  const auto renamed = directory / base::to_path(new_name);
  std::error_code error;
  // A Windows short name of the file would rename it to that name: it is no file of the folder.
  if (!fs::exists(current, error) || platform::is_alias(current) || current == renamed) return {};
  // Renaming over an entry of the new name would destroy another file the player keeps.
  if (fs::exists(fs::symlink_status(renamed, error)))
    return base::fail(base::Error::custom(fmt::format("Файл {} уже существует", new_name)));
  fs::rename(current, renamed, error);
  if (error) return base::fail(base::io_error(error, current));
  return {};
}

// `filename` is the name on disk, with ".disabled" if it has one. The metadata record is left in
// place; installed_projects in the install code ignores records whose file is gone.
base::Result<void> delete_content_file(std::string_view instance_id, std::string_view folder,
                                       std::string_view filename) {
  if (!base::is_plain_name(filename)) return base::fail(refused_name(filename));
  const auto hold = TRY(hold_instance(instance_id, InstanceUse::changing));
  const auto path = TRY(content_folder(instance_id, folder)) / base::to_path(filename);
  auto removed = base::blocking([&]() -> base::Result<void> {
    std::error_code error;
    const auto status = fs::status(path, error);
    // The missing file is tested before `error`, because the library may set the error code for a
    // missing path too. Deleting what is already gone is a success.
    if (status.type() == fs::file_type::not_found || platform::is_alias(path)) return {};
    if (error) return base::fail(base::io_error(error, path));
    // Unpacked packs are listed as rows, so a deletion may be of a whole directory tree.
    if (fs::is_directory(status)) return base::remove_tree(path);
    if (!fs::remove(path, error) && error) return base::fail(base::io_error(error, path));
    return {};
  });
  // Two results are nested: the outer one tells whether the blocking call itself worked, the inner
  // one how the deletion went.
  if (!removed) return base::fail(removed.error());
  return *removed;
}

namespace {

// The pages take a dropped file by its extension in any case, but the listing knows only the
// lower-case ones: "A.JAR.disabled" lands as "A.jar.disabled", so that it shows as it was added.
std::string with_lower_content_extension(std::string name) {
  // The extension is matched on a lowered copy but replaced in the original, so the rest of the
  // name keeps its case: "My.ZIP" becomes "My.zip". The offset fits both because ASCII lowering
  // keeps the length.
  const auto lower = base::ascii_lower(name);
  for (const std::string_view extension : {".jar.disabled", ".jar", ".zip"}) {
    if (lower.ends_with(extension)) {
      name.replace(name.size() - extension.size(), extension.size(), extension);
      break;
    }
  }
  return name;
}

}  // namespace

// Copies the file under the hold and then drops any record of that name. A file already there
// under the target name is overwritten.
base::Result<void> install_dropped_file(std::string_view instance_id, std::string_view source_path,
                                        std::string_view folder) {
  if (std::ranges::find(content_folders, folder) == content_folders.end())
    return base::fail(base::Error::message("Неверная папка"));
  const auto hold = TRY(hold_existing_instance(instance_id, InstanceUse::changing));
  const auto directory = TRY(content_folder(instance_id, folder));
  std::error_code error;
  fs::create_directories(directory, error);
  if (error) return base::fail(base::Error::message(error.message()));
  const auto source = base::to_path(source_path);
  const auto name = base::to_text(source.filename());
  // A path ending in a separator has an empty file name, and one ending in ".." names a parent
  // directory; neither gives a name to store the copy under.
  if (name.empty() || name == "..") return base::fail(base::Error::message("Нет имени файла"));
  if (!base::is_plain_name(name)) return base::fail(refused_name(name));
  const auto target = with_lower_content_extension(name);
  fs::copy_file(source, directory / base::to_path(target), fs::copy_options::overwrite_existing, error);
  if (error) return base::fail(base::Error::message(error.message()));
  // The old file's record described other bytes; resolution looks the new ones up afresh.
  const auto meta_file = TRY(meta_path(instance_id, folder));
  // The key comes from `target`, not from the dropped name: "B.JAR" is stored as "B.jar", and that
  // is the name its record would have. The metadata file is rewritten only when a record was
  // really erased.
  auto meta = read_meta(meta_file);
  if (meta.erase(strip_disabled_suffix(target)) > 0) TRY_VOID(write_meta(meta_file, meta));
  return {};
}

}  // namespace core::mods
