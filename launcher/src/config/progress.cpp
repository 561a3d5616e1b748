#include "config/progress.hpp"

#include <atomic>

namespace config {

namespace {
std::atomic<std::uint64_t> activity{0};
}

base::OrderedJson progress_payload(const DownloadProgress& progress) {
  base::OrderedJson payload = base::to_ordered_json(progress);
  if (progress.silent) payload["silent"] = true;
  return payload;
}

void emit_download_progress(base::Events& events, const DownloadProgress& progress) {
  if (!progress.silent) activity.fetch_add(1, std::memory_order_relaxed);
  events.emit("download_progress", progress_payload(progress));
}

std::uint64_t download_activity() { return activity.load(std::memory_order_relaxed); }

}  // namespace config
