#pragma once
// The two events of an install or uninstall run: how far it is, and the error that ended it.

#include <string>
#include <string_view>

#include "base/host.hpp"
#include "base/record.hpp"

namespace installer {

struct InstallProgress {
  double percent = 0;
  std::string status;

  static constexpr std::string_view record_name = "InstallProgress";
  static constexpr auto fields() {
    return std::tuple{base::field("percent", &InstallProgress::percent),
                      base::field("status", &InstallProgress::status)};
  }
};

inline void emit_progress(base::Events& events, double percent, std::string status) {
  events.emit("install-progress", base::to_ordered_json(InstallProgress{percent, std::move(status)}));
}

inline void emit_error(base::Events& events, std::string_view text) {
  events.emit("install-error", base::Json(std::string(text)));
}

}  // namespace installer
