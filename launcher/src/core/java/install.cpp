#include "core/java/install.hpp"

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>

#include <fmt/format.h>

#include "base/files.hpp"
#include "base/paths.hpp"
#include "config/progress.hpp"
#include "core/api/download_file.hpp"
#include "core/java/runtime_folder.hpp"
#include "platform/digest.hpp"
#include "platform/files.hpp"

namespace core::java {

namespace {

constexpr std::uint64_t mebibytes(std::uint64_t bytes) { return bytes >> 20; }

// One lock per target folder for the whole process, so that a second install of a runtime waits
// for the first and then finds it in place.
std::shared_ptr<std::mutex> target_lock(const fs::path& target) {
  static std::mutex guard;
  static std::map<fs::path, std::weak_ptr<std::mutex>> locks;
  const std::scoped_lock held(guard);
  auto& slot = locks[target.lexically_normal()];
  auto lock = slot.lock();
  if (!lock) {
    lock = std::make_shared<std::mutex>();
    slot = lock;
  }
  return lock;
}

// A private folder for one install: whatever is left of an install that was cut short, a kill
// included, lies here and never under a runtime's name.
class Staging {
 public:
  explicit Staging(fs::path folder) : folder_(std::move(folder)) {}
  ~Staging() {
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }
  Staging(const Staging&) = delete;
  Staging& operator=(const Staging&) = delete;

  const fs::path& folder() const { return folder_; }

 private:
  fs::path folder_;
};

class Progress {
 public:
  Progress(base::Events& events, const InstallTexts& texts) : events_(events), texts_(texts) {}

  void send(const std::string& task, std::uint64_t downloaded, std::uint64_t total) {
    config::emit_download_progress(events_, {.task_name = task, .downloaded = downloaded, .total = total});
    sent_ = true;
  }

  // Every chunk in each fifth MiB, and the one that completes the body: enough to move the bar
  // without flooding the pages.
  void downloaded(std::uint64_t count, std::uint64_t total_bytes, UnknownTotal unknown_total) {
    const std::uint64_t floor = unknown_total == UnknownTotal::one ? 1 : 0;
    const std::uint64_t total = std::max(total_bytes, floor);
    if (mebibytes(count) % 5 == 0 || count == total)
      send(texts_.downloading, mebibytes(count), std::max(mebibytes(total_bytes), floor));
  }

  // The pages clear their progress bar on this event.
  void clear_after_failure() {
    if (sent_) config::emit_download_progress(events_, {.task_name = "", .silent = true});
  }

 private:
  base::Events& events_;
  const InstallTexts& texts_;
  bool sent_ = false;
};

// A staging folder whose files nothing has written for an hour belongs to an install that was killed:
// a live one writes its archive all the time, and a download gives up after a minute of silence.
void sweep_abandoned_staging(const fs::path& staging) {
  constexpr auto abandoned_after = std::chrono::hours(1);
  const auto now = fs::file_time_type::clock::now();
  std::error_code error;
  for (fs::directory_iterator listing(staging, error), end; !error && listing != end; listing.increment(error)) {
    std::error_code unreadable;
    // Only files count: some systems cannot give folders a time, and the archive is always a file.
    std::optional<fs::file_time_type> newest;
    for (fs::directory_iterator inner(listing->path(), unreadable); !unreadable && inner != end;
         inner.increment(unreadable)) {
      std::error_code ignored;
      if (!inner->is_regular_file(ignored)) continue;
      const auto written = fs::last_write_time(inner->path(), ignored);
      if (!ignored) newest = std::max(newest.value_or(written), written);
    }
    if (!newest) newest = fs::last_write_time(listing->path(), unreadable);
    if (!unreadable && now - *newest > abandoned_after) fs::remove_all(listing->path(), unreadable);
  }
}

base::Error folder_failure(const std::error_code& error, const fs::path& folder, FolderFailures told) {
  if (told == FolderFailures::system_text) return base::Error::custom(platform::describe_error(error));
  return base::io_error(error, folder);
}

base::Result<void> make_folder(const fs::path& folder, FolderFailures told) {
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) return base::fail(folder_failure(error, folder, told));
  return {};
}

base::Result<void> replace_folder(const fs::path& unpacked, const fs::path& target, FolderFailures told) {
  std::error_code error;
  // An earlier folder without an executable is no runtime; the new one takes its place.
  if (fs::exists(target, error)) fs::remove_all(target, error);
  if (!error) fs::create_directories(target.parent_path(), error);
  if (!error) fs::rename(unpacked, target, error);
  if (error) return base::fail(folder_failure(error, target, told));
  return {};
}

base::Error worded(const DownloadFailure& failure, const DownloadFailureTexts& texts) {
  const auto in = [&](const std::string& text) {
    return base::Error::custom(fmt::format(fmt::runtime(text), failure.error.inner()));
  };
  switch (failure.stage) {
    case DownloadStage::request:
      return texts.no_answer.empty() ? failure.error : in(texts.no_answer);
    case DownloadStage::file:
      return in(texts.file_failed);
    case DownloadStage::body:
      return in(texts.body_failed);
    case DownloadStage::write:
      return in(texts.write_failed);
    case DownloadStage::status:
    case DownloadStage::digest:
      break;
  }
  return failure.error;
}

base::Result<std::string> download_and_unpack(Progress& progress, const RuntimePackage& package,
                                              const fs::path& java_folder, const fs::path& target,
                                              const InstallTexts& texts, UnknownTotal unknown_total) {
  const auto kind = archive_kind(package.name);
  sweep_abandoned_staging(staging_folder(java_folder));
  const Staging staging(staging_folder(java_folder) / platform::random_uuid());
  TRY_VOID(make_folder(staging.folder(), texts.folders));
  const fs::path archive = staging.folder() / base::to_path(package.name);

  progress.send(texts.downloading, 0, package.size > 0 ? mebibytes(package.size) : 100);
  std::optional<ExpectedDigest> digest;
  if (!package.sha256.empty()) digest = ExpectedDigest{platform::DigestKind::sha256, package.sha256};
  // No overall time limit: a runtime of two hundred megabytes on a slow line takes longer than any
  // that would suit other requests. The download gives up only after a minute without a byte.
  // No more than the package's record says it holds, where it says.
  const auto size = package.size > 0 ? std::optional<std::uint64_t>(package.size) : std::nullopt;
  const auto downloaded = download_to_file_in_stages(
      *api_client(), package.link, archive, digest,
      [&](std::uint64_t count, std::uint64_t announced) {
        progress.downloaded(count, announced > 0 ? announced : package.size, unknown_total);
      },
      base::Flush::to_disk, size);
  if (!downloaded) return base::fail(worded(downloaded.error(), texts.failures));

  progress.send(texts.unpacking, 0, 1);
  const fs::path unpacked = staging.folder() / "runtime";
  if (!kind || !unpack_runtime_archive(*kind, archive, unpacked))
    return base::fail(base::Error::custom(texts.unpack_failed));
  if (const auto link = link_out_of(unpacked))
    return base::fail(base::Error::custom("Ссылка в архиве JRE ведёт за пределы его папки: " + *link));
  if (!find_java_binary(unpacked)) return base::fail(base::Error::custom(texts.no_executable));
  TRY_VOID(replace_folder(unpacked, target, texts.folders));
  auto executable = find_java_binary(target);
  if (!executable) return base::fail(base::Error::custom(texts.no_executable));
  progress.send(texts.ready, 1, 1);
  return *executable;
}

}  // namespace

fs::path staging_folder(const fs::path& java_folder) { return java_folder / ".staging"; }

base::Result<std::string> install_runtime(base::Events& events, const RuntimePackage& package,
                                          const fs::path& java_folder, const fs::path& target,
                                          const InstallTexts& texts, UnknownTotal unknown_total) {
  const auto lock = target_lock(target);
  const std::scoped_lock held(*lock);
  if (auto existing = find_java_binary(target)) return *existing;
  Progress progress(events, texts);
  auto installed = download_and_unpack(progress, package, java_folder, target, texts, unknown_total);
  if (!installed) progress.clear_after_failure();
  return installed;
}

}  // namespace core::java
