#pragma once
// JSON requests to the mod platforms, with the status either passed through or refused.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/json.hpp"
#include "base/result.hpp"
#include "core/api/client.hpp"

namespace core {

enum class ErrorStatus { passed_on, refused };

// A GET of `url` read as JSON under `label`.
base::Result<base::Json> get_json(std::string_view label, std::string url, ErrorStatus on_error,
                                  std::vector<std::pair<std::string, std::string>> headers = {});
// A POST of `body` as JSON, read the same way.
base::Result<base::Json> post_json(std::string_view label, std::string url, const base::Json& body,
                                   ErrorStatus on_error, std::vector<std::pair<std::string, std::string>> headers = {});

// Sends `request` and hands back the answer, or the Request error of an error status.
base::Result<HttpResponse> send_checked(const HttpRequest& request);

}  // namespace core
