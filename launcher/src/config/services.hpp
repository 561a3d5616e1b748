#pragma once
// Every outside address, key and client id. launcher/services.json is compiled in; the file named
// by PELLISAR_SERVICES overrides any of its keys.

#include <string>
#include <string_view>

#include "base/json.hpp"

namespace config {

// The merged table, read once per process.
const base::Json& services();

// An address or key by name; empty when neither file names it.
std::string service(std::string_view key);

// A list of texts by name (allowed download sources and the like).
std::vector<std::string> service_list(std::string_view key);

}  // namespace config
