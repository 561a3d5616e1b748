#include "core/game/install/batch.hpp"

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <set>

#include <fmt/format.h>

#include "base/files.hpp"
#include "base/paths.hpp"
#include "base/tasks.hpp"
#include "config/progress.hpp"
#include "core/api/client.hpp"
#include "core/api/download.hpp"
#include "core/api/download_file.hpp"

namespace core::game {

namespace {

struct KindRules {
  std::size_t at_once;  // 0: every job at once
  std::string_view start_text;
  std::string_view progress_text;
  std::uint64_t report_every;
  std::string_view download_failure;
  std::string_view write_failure;  // empty: not reported
  // The files a pack names come through a client of their own, once each: the launcher's settings are
  // for the game's own services.
  bool pack_files = false;
};

KindRules rules_of(BatchKind kind) {
  switch (kind) {
    case BatchKind::library:
      return {15, "Скачивание библиотек (0/{1})...", "Скачивание библиотек ({0}/{1})...",
              1,  "Ошибка скачивания {}: {}",        "Ошибка записи библиотеки {}: {}"};
    case BatchKind::asset:
      return {30, "Скачивание ассетов (0/{1})...", "Скачивание ассетов ({0}/{1})...", 20, "Ошибка ассета {}: {}", ""};
    case BatchKind::pack_file:
      return {32,  "Скачивание файлов из индекса пака", "Скачивание файлов пака",
              1,   "Ошибка файла пака {}: {}",          "Ошибка записи файла пака {}: {}",
              true};
    case BatchKind::pack_update:
      return {32,  "Скачивание обновлённых модов", "Скачивание модов",
              1,   "Ошибка файла пака {}: {}",     "Ошибка записи файла пака {}: {}",
              true};
    case BatchKind::forge_file:
      break;
  }
  return {0, "Скачивание файлов Forge...",         "Скачивание файлов Forge...",
          5, "Ошибка скачивания mavenFile {}: {}", "Ошибка записи mavenFile {}: {}"};
}

// Once per folder, not once per file: an asset batch writes thousands of files into 256 folders.
void remove_abandoned_siblings(const std::vector<DownloadJob>& jobs) {
  std::map<std::filesystem::path, std::set<std::string>> by_folder;
  for (const auto& job : jobs) by_folder[job.path.parent_path()].insert(base::to_text(job.path.filename()));
  for (const auto& [folder, names] : by_folder) base::remove_abandoned_pending_files(folder, names);
}

void report(std::string_view format, std::string_view first, std::string_view second) {
  if (format.empty()) return;
  std::fprintf(stderr, "%s\n", fmt::format(fmt::runtime(format), first, second).c_str());
}

base::Result<void> fetch_job(HttpClient& client, const DownloadJob& job, base::Flush flush) {
  std::optional<std::string_view> sha1;
  if (job.sha1) sha1 = *job.sha1;
  return download_with_retry(client, job.url, sha1, job.path, flush, job.size);
}

// A pack's file: one request through the pack's own client, whose failure is the file's.
base::Result<void> fetch_pack_file(HttpClient& client, const DownloadJob& job, base::Flush flush) {
  std::optional<ExpectedDigest> digest;
  if (job.sha1) digest = ExpectedDigest{platform::DigestKind::sha1, *job.sha1};
  auto fetched = download_to_file_in_stages(client, job.url, job.path, digest, {}, flush, job.size);
  if (!fetched) return base::fail(std::move(fetched.error().error));
  return {};
}

}  // namespace

void Progress::send(std::string task_name, std::uint64_t downloaded, std::uint64_t total) {
  shown_ = true;
  config::emit_download_progress(
      events_,
      {.task_name = std::move(task_name), .downloaded = downloaded, .total = total, .instance_id = instance_id_});
}

void Progress::clear_if_shown() {
  if (!shown_) return;
  config::emit_download_progress(events_, {.instance_id = instance_id_, .silent = true});
}

base::Result<void> download_job(const DownloadJob& job) {
  remove_abandoned_siblings({job});
  return fetch_job(*api_client(), job, base::Flush::to_disk);
}

std::vector<DownloadJob> unique_by_path(std::vector<DownloadJob> jobs) {
  std::set<std::filesystem::path> seen;
  std::erase_if(jobs, [&](const DownloadJob& job) { return !seen.insert(job.path.lexically_normal()).second; });
  return jobs;
}

std::vector<FailedJob> run_download_batch(BatchKind kind, std::vector<DownloadJob> jobs, Progress& progress) {
  if (jobs.empty()) return {};
  const auto rules = rules_of(kind);
  const std::uint64_t total = jobs.size();
  progress.send(fmt::format(fmt::runtime(rules.start_text), 0, total), 0, total);
  remove_abandoned_siblings(jobs);

  struct Shared {
    std::vector<DownloadJob> jobs;
    std::mutex lock;
    std::condition_variable finished;
    std::size_t next = 0;
    std::uint64_t done = 0;
    std::size_t workers_running = 0;
    std::vector<FailedJob> failures;
  };
  auto shared = std::make_shared<Shared>();
  shared->jobs = std::move(jobs);
  // Taken once for the whole batch, with the settings as they are now: a proxy changed meanwhile
  // applies to the next batch.
  const auto client = rules.pack_files ? make_plain_http_client() : api_client();

  const auto work = [shared, rules, total, client, &progress] {
    // However a worker ends, the batch learns it: a wait for a worker gone would never end.
    struct Leaving {
      Shared& shared;
      ~Leaving() {
        std::lock_guard guard(shared.lock);
        if (--shared.workers_running == 0) shared.finished.notify_all();
      }
    } leaving{*shared};
    for (;;) {
      std::size_t index;
      {
        std::lock_guard guard(shared->lock);
        if (shared->next == shared->jobs.size()) break;
        index = shared->next++;
      }
      const auto& job = shared->jobs[index];
      // Thousands of files each forced to the disk on its own would take longer than fetching them.
      // A shortage of memory on the way is the job's failure.
      auto attempt = base::blocking([&] {
        return rules.pack_files ? fetch_pack_file(*client, job, base::Flush::left_to_system)
                                : fetch_job(*client, job, base::Flush::left_to_system);
      });
      auto outcome = attempt ? std::move(*attempt) : base::Result<void>(base::fail(std::move(attempt).error()));
      if (!outcome) {
        const bool write_failed = outcome.error().kind() == base::ErrorKind::Io;
        report(write_failed ? rules.write_failure : rules.download_failure,
               write_failed ? base::to_text(job.path) : job.url,
               write_failed ? outcome.error().inner() : outcome.error().display());
      }
      // Counted and told under one lock, so that the page never sees the count go back.
      std::lock_guard guard(shared->lock);
      const std::uint64_t done = ++shared->done;
      if (!outcome) shared->failures.push_back({job, std::move(outcome).error()});
      if (done % rules.report_every == 0 || done == total)
        progress.send(fmt::format(fmt::runtime(rules.progress_text), done, total), done, total);
    }
  };

  const std::size_t workers = rules.at_once == 0 ? shared->jobs.size() : std::min(rules.at_once, shared->jobs.size());
  shared->workers_running = workers;
  // The workers that started share the jobs among them; the batch ends only once each has.
  std::size_t started = 0;
  std::optional<base::Error> shortage;
  for (; started < workers; ++started) {
    if (auto spawned = base::spawn(work); !spawned) {
      shortage = std::move(spawned).error();
      break;
    }
  }
  std::unique_lock guard(shared->lock);
  shared->workers_running -= workers - started;
  shared->finished.wait(guard, [&] { return shared->workers_running == 0; });
  // Jobs no worker took (none started, or each ended on the way) fail with the shortage, which the
  // game cannot do without.
  for (auto index = shared->next; index < shared->jobs.size(); ++index) {
    auto job = shared->jobs[index];
    job.need = Need::required;
    shared->failures.push_back({std::move(job), shortage.value_or(base::Error::join("out of memory"))});
  }
  return std::move(shared->failures);
}

base::Result<void> require_all(const std::vector<FailedJob>& failures) {
  for (const auto& failure : failures)
    if (failure.job.need == Need::required)
      return base::fail(base::Error::custom(
          fmt::format("Не удалось скачать {}: {}", base::to_text(failure.job.path), failure.error.display())));
  return {};
}

}  // namespace core::game
