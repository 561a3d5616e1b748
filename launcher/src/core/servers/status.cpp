#include "core/servers/status.hpp"

#include "base/text.hpp"
#include "config/services.hpp"
#include "core/api/fetch_json.hpp"

namespace core {

namespace {

// The service's errors are labelled with its host, the name a player would recognise.
std::string_view host_of(std::string_view origin) {
  const auto scheme_end = origin.find("://");
  const auto host = scheme_end == std::string_view::npos ? origin : origin.substr(scheme_end + 3);
  return host.substr(0, host.find_first_of("/:"));
}

// The address is one path segment: a port stays after its ":", while a "/", "?" or "#" typed into it
// is encoded rather than allowed to change what is asked, and so are the dots of "." or "..", which
// the HTTP client would otherwise take for a step up the path.
std::string path_segment(std::string_view address) {
  std::string segment = base::percent_encode(address, ":");
  if (segment == "." || segment == "..") segment = base::replace_all(segment, ".", "%2E");
  return segment;
}

}  // namespace

base::Result<base::Json> ping_server(std::string_view address) {
  return query_server_status(config::service("server_status"), address);
}

base::Result<base::Json> query_server_status(std::string_view origin, std::string_view address) {
  const HttpRequest request{.url = std::string(origin) + "/3/" + path_segment(address)};
  return get_json_labelled(host_of(origin), request);
}

}  // namespace core
