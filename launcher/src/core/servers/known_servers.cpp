#include "core/servers/known_servers.hpp"

#include <set>

#include "base/files.hpp"
#include "base/gzip.hpp"
#include "core/instance/folders.hpp"
#include "core/servers/nbt.hpp"
#include "platform/folders.hpp"

namespace core {

namespace {

// A server list with hundreds of servers and their icons stays far below this.
constexpr std::uintmax_t largest_file = 32 * 1024 * 1024;

std::optional<nbt::Tag> read_tags(std::string_view bytes) {
  if (auto plain = nbt::read_root(bytes)) return std::move(*plain);
  const auto unpacked = base::gunzip(bytes, largest_file);
  if (!unpacked) return std::nullopt;
  auto packed = nbt::read_root(*unpacked);
  if (!packed) return std::nullopt;
  return std::move(*packed);
}

std::string string_child(const nbt::Tag& element, std::string_view name) {
  const auto* child = element.find(name);
  const auto* text = child ? child->as_string() : nullptr;
  return text ? *text : std::string();
}

void add_unseen(std::vector<KnownServer>& servers, std::set<std::string>& seen, std::vector<KnownServer> found) {
  for (auto& server : found)
    if (seen.insert(server.ip).second) servers.push_back(std::move(server));
}

}  // namespace

std::vector<KnownServer> parse_servers_dat(std::string_view bytes) {
  std::vector<KnownServer> servers;
  const auto root = read_tags(bytes);
  const auto* list = root ? root->find("servers") : nullptr;
  const auto* elements = list ? list->as_list() : nullptr;
  if (!elements) return servers;
  for (const auto& element : *elements) {
    if (!element.as_compound()) continue;
    KnownServer server;
    server.ip = string_child(element, "ip");
    if (server.ip.empty()) continue;
    const auto* name = element.find("name");
    server.name = name && name->as_string() ? *name->as_string() : server.ip;
    if (const auto icon = string_child(element, "icon"); !icon.empty()) server.icon = "data:image/png;base64," + icon;
    servers.push_back(std::move(server));
  }
  return servers;
}

std::vector<KnownServer> read_servers_dat(const fs::path& file) {
  std::error_code error;
  const auto size = fs::file_size(file, error);
  if (error || size > largest_file) return {};
  const auto bytes = base::read_file(file);
  if (!bytes) return {};
  return parse_servers_dat(*bytes);
}

std::vector<KnownServer> read_instance_servers_dat(std::string_view instance_id) {
  const auto folder = instance_folder(instance_id);
  if (!folder) return {};
  return read_servers_dat(*folder / "servers.dat");
}

std::vector<KnownServer> collect_known_servers() {
  std::vector<KnownServer> servers;
  std::set<std::string> seen;
  if (const auto home = platform::home_folder())
    add_unseen(servers, seen, read_servers_dat(*home / ".minecraft" / "servers.dat"));
  std::error_code error;
  for (fs::directory_iterator entry(instances_folder(), error), end; !error && entry != end; entry.increment(error))
    add_unseen(servers, seen, read_servers_dat(entry->path() / "servers.dat"));
  return servers;
}

}  // namespace core
