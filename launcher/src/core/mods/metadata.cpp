#include "core/mods/metadata.hpp"

#include <array>
#include <cstdio>
#include <map>
#include <set>
#include <vector>

#include <fmt/format.h>

#include "base/paths.hpp"
#include "base/tasks.hpp"
#include "core/curseforge/client.hpp"
#include "core/curseforge/fingerprint.hpp"
#include "core/instance/hold.hpp"
#include "core/modrinth/client.hpp"
#include "core/mods/content.hpp"
#include "core/mods/progress.hpp"

namespace core::mods {

namespace {

constexpr std::array<std::string_view, 3> resolved_folders = {"mods", "resourcepacks", "shaderpacks"};
constexpr std::size_t modrinth_chunk = 64;
constexpr std::size_t curseforge_chunk = 40;

// A record whose ids are both empty tells nothing about the file, which is looked up again.
bool has_ids(const MetaMap& meta, const std::string& clean_name) {
  const auto found = meta.find(clean_name);
  return found != meta.end() && (!found->second.project_id.empty() || !found->second.version_id.empty());
}

bool is_content_name(std::string_view name, std::string_view folder) {
  if (name.ends_with(disabled_suffix)) name.remove_suffix(disabled_suffix.size());
  const bool packs = folder == "resourcepacks" || folder == "shaderpacks";
  return name.ends_with(".jar") || (packs && name.ends_with(".zip"));
}

// The progress of the page's refresh, folder by folder; the background refresh shows none.
class FolderProgress {
 public:
  FolderProgress(InstallProgress* progress, std::string_view folder) : progress_(progress) {
    label_ = folder == "resourcepacks" ? "ресурспаков" : folder == "shaderpacks" ? "шейдеров" : "модов";
  }

  void at_modrinth(std::size_t done, std::size_t total) const {
    report(fmt::format("Загрузка метаданных {}...", label_), done, total);
  }
  void at_curseforge(std::size_t done, std::size_t total) const {
    report(fmt::format("Метаданные {} (CurseForge)…", label_), done, total);
  }
  void written() const { report("Метаданные загружены", 1, 1); }

 private:
  void report(std::string task, std::size_t done, std::size_t total) const {
    if (progress_) progress_->report(std::move(task), done, total);
  }

  InstallProgress* progress_;
  std::string_view label_;
};

// The files of one folder to look up, by digest. When several files have the same bytes, the one
// listed last owns the digest.
struct Scan {
  std::size_t files = 0;
  std::vector<std::string> digests;  // distinct, in listing order
  std::map<std::string, std::string> clean_names;
};

// Which files to look up: with `skip_known`, only those without a record with ids are opened. A
// file that cannot be read is passed over, and so is an entry the listing cannot tell.
Scan scan_folder(const fs::path& folder, std::string_view folder_name, const MetaMap& meta, bool skip_known) {
  Scan scan;
  std::error_code error;
  fs::directory_iterator entries(folder, error);
  for (const fs::directory_iterator end; !error && entries != end; entries.increment(error)) {
    const auto name = base::to_text(entries->path().filename());
    std::error_code status;
    if (!entries->is_regular_file(status) || !is_content_name(name, folder_name)) continue;
    auto clean_name = strip_disabled_suffix(name);
    if (skip_known && has_ids(meta, clean_name)) continue;
    const auto digest = file_sha1(entries->path());
    if (!digest) continue;
    ++scan.files;
    if (!scan.clean_names.contains(*digest)) scan.digests.push_back(*digest);
    scan.clean_names[*digest] = std::move(clean_name);
  }
  return scan;
}

// The three fields a Modrinth version gives, also from a version nested under `version`.
config::ModMeta modrinth_fields(const base::Json& version) {
  config::ModMeta record{.project_id = base::text_at(version, "project_id"),
                         .version_id = base::text_at(version, "id"),
                         .version_name = base::text_at(version, "version_number")};
  const auto nested = version.is_object() ? version.value("version", base::Json()) : base::Json();
  if (record.project_id.empty()) record.project_id = base::text_at(nested, "project_id");
  if (record.version_id.empty()) record.version_id = base::text_at(nested, "id");
  if (record.version_name.empty()) record.version_name = base::text_at(nested, "version_number");
  return record;
}

// Applies an answer keyed by digest: each hit's project gives the title and the icon.
void apply_modrinth_answer(const base::Json& answer, const Scan& scan, MetaMap& meta, const Yield& yield) {
  if (!answer.is_object()) return;
  for (const auto& [digest, version] : answer.items()) {
    if (yield.stopped()) return;
    const auto owner = scan.clean_names.find(digest);
    if (owner == scan.clean_names.end()) continue;
    auto record = modrinth_fields(version);
    if (record.project_id.empty() && record.version_id.empty()) continue;
    record.title = owner->second;
    if (!record.project_id.empty())
      if (const auto project = modrinth::project(record.project_id); project && project->is_object()) {
        if (const auto title = project->find("title"); title != project->end() && title->is_string())
          record.title = *title;
        record.icon_url = base::text_at(*project, "icon_url");
      }
    meta[owner->second] = std::move(record);
  }
}

// Batches of digests first; then each digest the batches left unknown, alone.
void resolve_at_modrinth(const Scan& scan, MetaMap& meta, const Yield& yield, const FolderProgress& progress) {
  const auto& digests = scan.digests;
  for (std::size_t start = 0; start < digests.size(); start += modrinth_chunk) {
    if (yield.stopped()) return;
    const auto end = std::min(digests.size(), start + modrinth_chunk);
    const std::vector<std::string> chunk(digests.begin() + static_cast<std::ptrdiff_t>(start),
                                         digests.begin() + static_cast<std::ptrdiff_t>(end));
    if (const auto answer = modrinth::version_files(chunk)) apply_modrinth_answer(*answer, scan, meta, yield);
    progress.at_modrinth(end, digests.size());
  }
  for (const auto& digest : digests) {
    if (yield.stopped()) return;
    if (has_ids(meta, scan.clean_names.at(digest))) continue;
    if (auto version = modrinth::version_by_sha1(digest))
      apply_modrinth_answer(base::Json{{digest, std::move(*version)}}, scan, meta, yield);
  }
}

config::ModMeta curseforge_record(const base::Json& file, const std::string& clean_name) {
  config::ModMeta record{.project_id = base::id_text(file.value("modId", base::Json())),
                         .version_id = base::id_text(file.value("id", base::Json())),
                         .title = clean_name,
                         .version_name = base::text_at(file, "displayName")};
  if (record.version_name.empty()) record.version_name = clean_name;
  if (const auto project = curseforge::fetch_curseforge_project(record.project_id); project && project->is_object()) {
    if (auto title = base::text_at(*project, "title"); !title.empty()) record.title = std::move(title);
    record.icon_url = base::text_at(*project, "icon_url");
  }
  return record;
}

std::map<std::uint64_t, base::Json> matches_by_fingerprint(const base::Json& data) {
  std::map<std::uint64_t, base::Json> out;
  const auto matches = data.is_object() ? data.find("exactMatches") : data.end();
  if (!data.is_object() || matches == data.end() || !matches->is_array()) return out;
  for (const auto& match : *matches) {
    const auto file = match.is_object() ? match.find("file") : match.end();
    if (!match.is_object() || file == match.end() || !file->is_object()) continue;
    const auto print = file->find("fileFingerprint");
    if (print != file->end() && print->is_number_unsigned() && print->get<std::uint64_t>() > 0)
      out[print->get<std::uint64_t>()] = *file;
  }
  return out;
}

// What Modrinth does not know, by fingerprint. A failed request ends the folder's run.
base::Result<void> resolve_at_curseforge(const fs::path& folder, const Scan& scan, MetaMap& meta, const Yield& yield,
                                         const FolderProgress& progress) {
  std::vector<std::pair<std::string, std::uint32_t>> leftovers;
  for (const auto& digest : scan.digests) {
    const auto& clean_name = scan.clean_names.at(digest);
    if (has_ids(meta, clean_name)) continue;
    const auto file = find_content_file(folder, clean_name);
    if (!file) continue;
    if (const auto print = curseforge::file_fingerprint(*file)) leftovers.emplace_back(clean_name, *print);
  }
  for (std::size_t start = 0; start < leftovers.size(); start += curseforge_chunk) {
    if (yield.stopped()) return {};
    const auto end = std::min(leftovers.size(), start + curseforge_chunk);
    std::vector<std::uint32_t> prints;
    for (auto i = start; i < end; ++i) prints.push_back(leftovers[i].second);
    const auto matches = matches_by_fingerprint(TRY(curseforge::match_curseforge_fingerprints(prints)));
    for (auto i = start; i < end; ++i) {
      if (yield.stopped()) return {};
      const auto found = matches.find(leftovers[i].second);
      if (found == matches.end()) continue;
      auto record = curseforge_record(found->second, leftovers[i].first);
      if (!record.project_id.empty() && !record.version_id.empty()) meta[leftovers[i].first] = std::move(record);
    }
    progress.at_curseforge(end, leftovers.size());
  }
  return {};
}

// A content folder with its metadata as the file holds it; nullopt when there is no such folder,
// which is then left uncreated.
struct FolderMeta {
  fs::path folder;
  fs::path file;
  MetaMap meta;
};

base::Result<std::optional<FolderMeta>> folder_meta(std::string_view instance_id, std::string_view folder_name) {
  auto folder = TRY(content_folder(instance_id, folder_name));
  std::error_code error;
  if (!fs::is_directory(folder, error)) return std::optional<FolderMeta>();
  auto file = TRY(meta_path(instance_id, folder_name));
  auto meta = read_meta(file);
  return std::optional(FolderMeta{.folder = std::move(folder), .file = std::move(file), .meta = std::move(meta)});
}

// A folder's files without a record with ids, looked up and written back at once. What Modrinth
// found is written also when CurseForge then fails; that failure is the result.
base::Result<void> resolve_folder(std::string_view instance_id, std::string_view folder_name, const Yield& yield,
                                  const FolderProgress& progress) {
  auto found = TRY(folder_meta(instance_id, folder_name));
  if (!found) return {};
  auto& [folder, meta_file, meta] = *found;
  const auto scan = scan_folder(folder, folder_name, meta, true);
  if (scan.digests.empty() || yield.stopped()) return {};
  progress.at_modrinth(0, scan.files);
  resolve_at_modrinth(scan, meta, yield, progress);
  if (yield.stopped()) return {};
  const auto curseforge = resolve_at_curseforge(folder, scan, meta, yield, progress);
  if (yield.stopped()) return {};
  TRY_VOID(write_meta(meta_file, meta));
  progress.written();
  if (!curseforge)
    return base::fail(base::Error::custom(
        fmt::format("Найденное на Modrinth сохранено, но CurseForge не ответил: {}", curseforge.error().display())));
  return {};
}

// After a velkpack import: every file is looked up at Modrinth again, so that what Modrinth says
// replaces the manifest's word, while the manifest's records of files Modrinth does not know stay.
base::Result<void> recheck_content_metadata(std::string_view instance_id, std::string_view folder_name,
                                            const Yield& yield) {
  auto found = TRY(folder_meta(instance_id, folder_name));
  if (!found) return {};
  auto& [folder, meta_file, meta] = *found;
  const auto scan = scan_folder(folder, folder_name, meta, false);
  if (scan.digests.empty() || yield.stopped()) return {};
  resolve_at_modrinth(scan, meta, yield, FolderProgress(nullptr, folder_name));
  if (yield.stopped()) return {};
  return write_meta(meta_file, meta);
}

base::Result<void> resolve_instance(std::string_view instance_id, const Yield& yield, InstallProgress* progress) {
  if (!base::is_plain_name(instance_id))
    return base::fail(base::Error::custom(fmt::format("Недопустимое имя: {}", instance_id)));
  std::optional<base::Error> failure;
  for (const auto folder : resolved_folders) {
    if (yield.stopped()) return {};
    const auto done = resolve_folder(instance_id, folder, yield, FolderProgress(progress, folder));
    if (!done && !failure) failure = done.error();
  }
  if (failure) return base::fail(*failure);
  return {};
}

void log_line(std::string_view label, const base::Error& error) {
  std::fprintf(stderr, "%s\n", fmt::format("{}: {}", label, error.display()).c_str());
}

}  // namespace

// The records are written whole, so an export may read beside it; a deletion or an update waits, and a
// refresh that waited for a deletion finds the instance gone instead of making its folders anew.
base::Result<void> refresh_content_metadata(std::string_view instance_id, const Yield& yield) {
  const auto hold = TRY(hold_existing_instance(instance_id, InstanceUse::reading));
  return resolve_instance(instance_id, yield, nullptr);
}

base::Result<std::string> refresh_mod_metadata(base::Events& events, std::string_view instance_id) {
  InstallProgress progress(events, std::string(instance_id));
  return progress.finish([&]() -> base::Result<std::string> {
    const auto hold = TRY(hold_existing_instance(instance_id, InstanceUse::reading));
    TRY_VOID(resolve_instance(instance_id, {}, &progress));
    return std::string("Метаданные обновлены");
  }());
}

void start_background_metadata_refresh(std::string instance_id) {
  if (auto started =
          base::spawn([id = std::move(instance_id), yield = Yield{.to_foreground = config::ActivitySnapshot()}] {
            (void)refresh_content_metadata(id, yield);
          });
      !started)
    log_line("Фоновая мета", started.error());
}

void start_metadata_after_import(std::string instance_id, ImportKind kind) {
  auto started =
      base::spawn([id = std::move(instance_id), kind, yield = Yield{.to_foreground = config::ActivitySnapshot()}] {
        if (kind == ImportKind::plain_archive) {
          if (const auto reset = reset_content_metadata(id); !reset) log_line("Сброс меты", reset.error());
          (void)refresh_content_metadata(id, yield);
          return;
        }
        for (const auto folder : resolved_folders) {
          if (yield.stopped()) return;
          if (const auto done = recheck_content_metadata(id, folder, yield); !done) {
            log_line("Фоновая мета после импорта", done.error());
            return;
          }
        }
      });
  if (!started) log_line("Фоновая мета после импорта", started.error());
}

}  // namespace core::mods
