#include "config/services.hpp"

#include <cstdio>

#include "base/files.hpp"
#include "platform/system.hpp"
#include "services_json.hpp"

namespace config {

namespace {

base::Json load_services() {
  base::Json merged = base::Json::parse(compiled_services_json);
  const auto override_path = platform::environment("PELLISAR_SERVICES");
  if (!override_path || override_path->empty()) return merged;
  auto text = base::read_file(base::to_path(*override_path));
  if (!text) {
    std::fprintf(stderr, "[services] %s\n", text.error().display().c_str());
    return merged;
  }
  auto parsed = base::parse_json(*text);
  if (!parsed || !parsed->value.is_object()) {
    std::fprintf(stderr, "[services] %s is not a JSON object; using the built-in services\n", override_path->c_str());
    return merged;
  }
  for (const auto& [key, value] : parsed->value.items()) merged[key] = value;
  return merged;
}

}  // namespace

const base::Json& services() {
  static const base::Json table = load_services();
  return table;
}

std::string service(std::string_view key) {
  const auto found = services().find(std::string(key));
  if (found == services().end() || !found->is_string()) return {};
  return found->get<std::string>();
}

std::vector<std::string> service_list(std::string_view key) {
  std::vector<std::string> out;
  const auto found = services().find(std::string(key));
  if (found == services().end() || !found->is_array()) return out;
  for (const auto& item : *found)
    if (item.is_string()) out.push_back(item.get<std::string>());
  return out;
}

}  // namespace config
