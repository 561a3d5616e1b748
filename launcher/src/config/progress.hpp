#pragma once
// download_progress, the one progress event, and the activity counter that lets silent background
// jobs give way as soon as the user starts a transfer.

#include <cstdint>
#include <optional>
#include <string>

#include "base/host.hpp"
#include "base/record.hpp"

namespace config {

struct DownloadProgress {
  std::string task_name;
  std::uint64_t downloaded = 0;
  std::uint64_t total = 0;
  std::optional<std::string> instance_id;
  bool silent = false;

  static constexpr std::string_view record_name = "DownloadProgress";
  static constexpr auto fields() {
    using R = DownloadProgress;
    return std::tuple{base::field("task_name", &R::task_name), base::field("downloaded", &R::downloaded),
                      base::field("total", &R::total),
                      base::field("instance_id", &R::instance_id, base::Presence::optional, base::Absent::omitted)};
  }
};

// The members keep their declared order, with `silent` last and only when true.
base::OrderedJson progress_payload(const DownloadProgress& progress);
void emit_download_progress(base::Events& events, const DownloadProgress& progress);

// Grows by one for every event that is not silent; never lowered.
std::uint64_t download_activity();

// A background job's view of the counter: it stops at the first checkpoint after any transfer began.
class ActivitySnapshot {
 public:
  ActivitySnapshot() : start_(download_activity()) {}
  bool interrupted() const { return download_activity() != start_; }

 private:
  std::uint64_t start_;
};

}  // namespace config
