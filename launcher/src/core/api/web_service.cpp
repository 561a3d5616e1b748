#include "core/api/web_service.hpp"

#include <fmt/format.h>

#include "config/services.hpp"
#include "core/api/client.hpp"

namespace core {

std::string web_service_address(std::string_view path) { return config::service("web_service") + std::string(path); }

base::Result<std::string> fetch_web_service_body(const std::string& url) {
  auto response = api_client()->send({.url = url});
  if (!response) {
    const auto prefix = response.error().answered() ? "Parse error: " : "Network error: ";
    return base::fail(base::Error::message(prefix + response.error().error.inner()));
  }
  return std::move(response->body);
}

base::Error undecodable_body_error(const base::Error& reader_error) {
  std::string complaint = reader_error.inner();
  // The reader's note of the bytes it last read would only repeat the body back to the page.
  if (const auto last_read = complaint.find("; last read"); last_read != std::string::npos) complaint.erase(last_read);
  return base::Error::message(fmt::format("Parse error: error decoding response body: {}", complaint));
}

}  // namespace core
