#include "core/modpack/pack_files.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "base/paths.hpp"

namespace core::modpack {

namespace {

// A file the index gives no size for is still no larger than this: mods, resource and shader packs
// are megabytes, and an answer that goes on past it is no file of a pack.
constexpr std::uint64_t pack_file_ceiling = 4ull << 30;

}  // namespace

base::Result<void> fetch_pack_files(game::BatchKind kind, const std::vector<IndexFile>& files, const fs::path& folder,
                                    game::Progress& progress) {
  std::vector<fs::path> targets;
  for (const auto& file : files) targets.push_back(TRY(pack_target(folder, file.path)));
  return fetch_pack_files_to(kind, files, targets, progress);
}

base::Result<void> fetch_pack_files_to(game::BatchKind kind, const std::vector<IndexFile>& files,
                                       const std::vector<fs::path>& targets, game::Progress& progress) {
  std::vector<game::DownloadJob> jobs;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const auto& file = files[i];
    jobs.push_back({.url = file.url,
                    .path = targets[i],
                    .sha1 = file.sha1.empty() ? std::nullopt : std::optional(file.sha1),
                    .need = game::Need::required,
                    .size = file.size.value_or(pack_file_ceiling)});
  }
  // A pack that names one path twice gets it once: two downloads must not write one file side by side.
  const auto failures = game::run_download_batch(kind, game::unique_by_path(std::move(jobs)), progress);
  if (failures.empty()) return {};
  std::vector<std::string> names;
  for (const auto& failure : failures)
    for (std::size_t i = 0; i < files.size(); ++i)
      if (targets[i] == failure.job.path) {
        names.push_back(files[i].path);
        break;
      }
  return base::fail(base::Error::custom(fmt::format("Не удалось скачать файлы пака: {}", fmt::join(names, ", "))));
}

}  // namespace core::modpack
