#include "webhost/window_host.hpp"

namespace webhost {

std::pair<std::string, std::string> creation_notice(std::string_view label, const base::Result<void>& opened) {
  Json payload = {{"label", std::string(label)}};
  if (!opened) payload["error"] = opened.error().inner();
  return {std::string(opened ? window_created_event : window_error_event), payload.dump()};
}

}  // namespace webhost
