#pragma once
// The progress an install shows, and the silent 0/0 event that clears the page's display when the
// install fails after it had shown some.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "base/host.hpp"
#include "base/result.hpp"
#include "config/progress.hpp"

namespace core::mods {

class InstallProgress {
 public:
  InstallProgress(base::Events& events, std::optional<std::string> instance_id)
      : events_(events), instance_id_(std::move(instance_id)) {}

  void report(std::string task_name, std::uint64_t done, std::uint64_t total) {
    shown_ = true;
    config::emit_download_progress(
        events_, {.task_name = std::move(task_name), .downloaded = done, .total = total, .instance_id = instance_id_});
  }

  // Passes `result` on, clearing the display first when it is a failure.
  template <typename T>
  base::Result<T> finish(base::Result<T> result) {
    if (!result && shown_) config::emit_download_progress(events_, {.instance_id = instance_id_, .silent = true});
    return result;
  }

 private:
  base::Events& events_;
  std::optional<std::string> instance_id_;
  bool shown_ = false;
};

}  // namespace core::mods
