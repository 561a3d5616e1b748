#include "core/auth/endpoints.hpp"

#include "base/text.hpp"
#include "config/services.hpp"

namespace core::auth {

std::string address(std::string_view service, std::string_view path) {
  std::string base = config::service(service);
  while (base.ends_with('/')) base.pop_back();
  return base + std::string(path);
}

base::Result<std::string> microsoft_client_id() {
  const std::string id(base::trim(config::service("microsoft_client_id")));
  if (id.empty()) return base::fail(base::Error::custom(std::string(no_client_id_text)));
  return id;
}

}  // namespace core::auth
