#include "core/mods/metadata.hpp"

#include <array>
#include <map>
#include <vector>

#include <fmt/format.h>

#include "base/paths.hpp"
#include "base/tasks.hpp"
#include "core/curseforge/client.hpp"
#include "core/curseforge/fingerprint.hpp"
#include "core/modrinth/client.hpp"
#include "core/mods/content.hpp"
#include "core/mods/progress.hpp"

namespace core::mods {

namespace {

constexpr std::array<std::string_view, 3> resolved_folders = {"mods", "resourcepacks", "shaderpacks"};
constexpr std::size_t modrinth_chunk = 64;
constexpr std::size_t curseforge_chunk = 40;

struct Unknown {
  std::string clean_name;
  fs::path file;
  std::string sha1;
};

// Files that have no record yet, one per digest.
std::vector<Unknown> unrecorded_files(std::string_view instance_id, std::string_view folder, const MetaMap& meta) {
  std::vector<Unknown> out;
  const auto rows = list_content_folder(instance_id, folder, FileHashes::included);
  if (!rows) return out;
  const auto directory = *content_folder(instance_id, folder);
  std::map<std::string, std::size_t> by_digest;
  for (const auto& row : *rows) {
    if (row.hash.empty() || meta.contains(row.clean_name)) continue;
    if (const auto seen = by_digest.find(row.hash); seen != by_digest.end()) {
      out[seen->second].clean_name = row.clean_name;
      continue;
    }
    by_digest[row.hash] = out.size();
    out.push_back({row.clean_name, directory / base::to_path(row.filename), row.hash});
  }
  return out;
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

void title_from_modrinth(config::ModMeta& record, std::string_view clean_name) {
  record.title = std::string(clean_name);
  if (record.project_id.empty()) return;
  if (const auto project = modrinth::checked_project(record.project_id); project && project->is_object()) {
    if (project->contains("title") && (*project)["title"].is_string()) record.title = (*project)["title"];
    record.icon_url = base::text_at(*project, "icon_url");
  }
}

void resolve_at_modrinth(std::vector<Unknown>& unknown, MetaMap& meta, const Yield& yield) {
  for (std::size_t start = 0; start < unknown.size() && !yield.stopped(); start += modrinth_chunk) {
    std::vector<std::string> hashes;
    for (auto i = start; i < std::min(unknown.size(), start + modrinth_chunk); ++i) hashes.push_back(unknown[i].sha1);
    const auto answer = modrinth::versions_by_sha1(hashes);
    if (!answer || !answer->is_object()) continue;
    for (auto i = start; i < std::min(unknown.size(), start + modrinth_chunk) && !yield.stopped(); ++i) {
      const auto found = answer->find(unknown[i].sha1);
      if (found == answer->end()) continue;
      auto record = modrinth_fields(*found);
      if (record.project_id.empty() && record.version_id.empty()) continue;
      title_from_modrinth(record, unknown[i].clean_name);
      meta[unknown[i].clean_name] = std::move(record);
    }
  }
}

config::ModMeta curseforge_record(const base::Json& file, std::string_view clean_name) {
  config::ModMeta record{.project_id = base::id_text(file.value("modId", base::Json())),
                         .version_id = base::id_text(file.value("id", base::Json())),
                         .title = std::string(clean_name),
                         .version_name = base::text_at(file, "displayName")};
  if (const auto mod = curseforge::mod(record.project_id); mod && mod->is_object()) {
    if (auto title = base::text_at(*mod, "name"); !title.empty()) record.title = std::move(title);
    record.icon_url = base::text_at(mod->value("logo", base::Json::object()), "thumbnailUrl");
  }
  return record;
}

base::Result<void> resolve_at_curseforge(const std::vector<Unknown>& unknown, MetaMap& meta, const Yield& yield) {
  if (!curseforge::api_key()) return {};
  std::vector<std::pair<const Unknown*, std::uint32_t>> leftovers;
  for (const auto& file : unknown)
    if (!meta.contains(file.clean_name))
      if (const auto print = curseforge::file_fingerprint(file.file)) leftovers.emplace_back(&file, *print);
  for (std::size_t start = 0; start < leftovers.size() && !yield.stopped(); start += curseforge_chunk) {
    const auto end = std::min(leftovers.size(), start + curseforge_chunk);
    std::vector<std::uint32_t> prints;
    for (auto i = start; i < end; ++i) prints.push_back(leftovers[i].second);
    std::map<std::uint64_t, base::Json> by_print;
    for (const auto& match : TRY(curseforge::match_fingerprints(prints)))
      if (match["fingerprint"].is_number_unsigned())
        by_print[match["fingerprint"].get<std::uint64_t>()] = match["file"];
    for (auto i = start; i < end && !yield.stopped(); ++i) {
      const auto found = by_print.find(leftovers[i].second);
      if (found == by_print.end()) continue;
      auto record = curseforge_record(found->second, leftovers[i].first->clean_name);
      if (!record.project_id.empty() && !record.version_id.empty()) meta[leftovers[i].first->clean_name] = record;
    }
  }
  return {};
}

base::Result<void> resolve_folder(std::string_view instance_id, std::string_view folder, const Yield& yield) {
  const auto meta_file = TRY(meta_path(instance_id, folder));
  auto meta = read_meta(meta_file);
  auto unknown = unrecorded_files(instance_id, folder, meta);
  if (unknown.empty() || yield.stopped()) return {};
  resolve_at_modrinth(unknown, meta, yield);
  const auto curseforge = resolve_at_curseforge(unknown, meta, yield);
  if (yield.stopped()) return {};
  TRY_VOID(write_meta(meta_file, meta));
  if (!curseforge)
    return base::fail(base::Error::custom(
        fmt::format("Найденное на Modrinth сохранено, но CurseForge не ответил: {}", curseforge.error().display())));
  return {};
}

}  // namespace

base::Result<void> refresh_content_metadata(std::string_view instance_id, const Yield& yield) {
  if (!base::is_plain_name(instance_id))
    return base::fail(base::Error::custom(fmt::format("Недопустимое имя: {}", instance_id)));
  std::optional<base::Error> failure;
  for (const auto folder : resolved_folders) {
    if (yield.stopped()) return {};
    std::error_code error;
    if (!fs::is_directory(*content_folder(instance_id, folder), error)) continue;
    if (auto done = resolve_folder(instance_id, folder, yield); !done && !failure) failure = done.error();
  }
  if (failure) return base::fail(*failure);
  return {};
}

base::Result<std::string> refresh_mod_metadata(base::Events& events, std::string_view instance_id) {
  InstallProgress progress(events, std::string(instance_id));
  return progress.finish([&]() -> base::Result<std::string> {
    progress.report("Поиск метаданных", 0, 1);
    TRY_VOID(refresh_content_metadata(instance_id, {}));
    progress.report("Метаданные загружены", 1, 1);
    return std::string("Метаданные обновлены");
  }());
}

void start_background_metadata_refresh(std::string instance_id) {
  base::spawn([id = std::move(instance_id), yield = Yield{.to_foreground = config::ActivitySnapshot()}] {
    (void)refresh_content_metadata(id, yield);
  });
}

}  // namespace core::mods
