#pragma once
// Download batches: the missing files of one kind (libraries, asset objects, Forge files), fetched
// side by side with the kind's limit and progress rhythm, each checked against its SHA-1 and put in
// place only when whole.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/host.hpp"
#include "base/result.hpp"

namespace core::game {

// What the game needs of a file that could not be had.
enum class Need {
  required,   // the download fails, naming the file, once the batch has ended
  tolerated,  // missing asset objects, and files that Forge's processors make later
};

struct DownloadJob {
  std::string url;
  std::filesystem::path path;
  std::optional<std::string> sha1;
  Need need = Need::required;
  // What the record says the file holds, when it says: an answer longer than that is given up.
  std::optional<std::uint64_t> size;
};

// Pack files come 32 at a time, as many as a pack's index may ask one host for at once.
enum class BatchKind { library, asset, forge_file, pack_file, pack_update };

// The progress of one command: its events carry the command's instance id, and a command that fails
// after showing progress clears it with the silent 0/0 event.
class Progress {
 public:
  Progress(base::Events& events, std::optional<std::string> instance_id)
      : events_(events), instance_id_(std::move(instance_id)) {}

  void send(std::string task_name, std::uint64_t downloaded, std::uint64_t total);
  void clear_if_shown();

 private:
  base::Events& events_;
  std::optional<std::string> instance_id_;
  std::atomic<bool> shown_ = false;
};

struct FailedJob {
  DownloadJob job;
  base::Error error;
};

// Runs every job to its end, whatever becomes of the others, and answers those that failed.
std::vector<FailedJob> run_download_batch(BatchKind kind, std::vector<DownloadJob> jobs, Progress& progress);

// One job after the same rules, outside a batch (the client jar, an asset index, the installer).
base::Result<void> download_job(const DownloadJob& job);

// The first failure the game cannot do without, as the command's error.
base::Result<void> require_all(const std::vector<FailedJob>& failures);

// Keeps the first job for each path: two entries naming one file must not write it side by side.
std::vector<DownloadJob> unique_by_path(std::vector<DownloadJob> jobs);

}  // namespace core::game
