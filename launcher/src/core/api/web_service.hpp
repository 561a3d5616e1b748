#pragma once
// Documents of the launcher's own web service (news, the update manifest). Its address is the one the
// build names, never the address in the settings, so a changed setting cannot redirect an update.

#include <string>
#include <string_view>

#include "base/record.hpp"
#include "base/result.hpp"

namespace core {

// The address of `path` ("/launcher/news.json") on the launcher's web service.
std::string web_service_address(std::string_view path);

// The body of `url`, whatever its status. Failures are plain texts for the page: "Network error: …"
// when no answer arrived, "Parse error: …" when the body broke off.
base::Result<std::string> fetch_web_service_body(const std::string& url);

// "Parse error: error decoding response body: {reader's message}", which names the fault's line and column.
base::Error undecodable_body_error(const base::Error& reader_error);

// GET `path` on the web service, read strictly as T whatever the status: an error page is a parse error.
template <typename T>
base::Result<T> fetch_web_service_document(std::string_view path) {
  const std::string url = web_service_address(path);
  const std::string body = TRY(fetch_web_service_body(url));
  auto document = base::parse_as<T>(body);
  if (!document) return base::fail(undecodable_body_error(document.error()));
  return std::move(*document);
}

}  // namespace core
