#include "core/servers/known_servers.hpp"

#include <cstdio>
#include <set>

#include <fmt/format.h>

#include "base/files.hpp"
#include "base/gzip.hpp"
#include "base/paths.hpp"
#include "core/instance/folders.hpp"
#include "core/servers/nbt.hpp"
#include "platform/files.hpp"
#include "platform/folders.hpp"

namespace core {

namespace {

// Thousands of servers, each with its icon, stay below this, unpacked or not.
constexpr std::uintmax_t largest_file = 64 * 1024 * 1024;

constexpr bool is_gzip(std::string_view bytes) { return bytes.starts_with("\x1f\x8b"); }

base::Result<std::vector<KnownServer>> servers_of(std::string_view document) {
  std::vector<KnownServer> servers;
  const nbt::ListPick pick{.list = "servers", .fields = {"ip", "name", "icon"}};
  TRY_VOID(nbt::read_list_strings(document, pick, [&](nbt::Picked& element) {
    auto& ip = element[0];
    auto& name = element[1];
    const auto& icon = element[2];
    if (!ip || ip->empty()) return;
    KnownServer server{.name = name ? std::move(*name) : *ip, .ip = std::move(*ip), .icon = std::nullopt};
    if (icon && !icon->empty()) server.icon = "data:image/png;base64," + *icon;
    servers.push_back(std::move(server));
  }));
  return servers;
}

// A file that is neither tags nor gzip-compressed tags, the reason told by the reading that it looked like.
base::Result<std::vector<KnownServer>> read_document(std::string_view bytes) {
  auto plain = servers_of(bytes);
  if (plain || !is_gzip(bytes)) return plain;
  const auto unpacked = TRY(base::gunzip(bytes, largest_file));
  return servers_of(unpacked);
}

void add_unseen(std::vector<KnownServer>& servers, std::set<std::string>& seen, std::vector<KnownServer> found) {
  for (auto& server : found)
    if (seen.insert(server.ip).second) servers.push_back(std::move(server));
}

}  // namespace

std::vector<KnownServer> parse_servers_dat(std::string_view bytes) {
  auto servers = read_document(bytes);
  return servers ? std::move(*servers) : std::vector<KnownServer>{};
}

// What cannot be read is left out of the lists, and the log tells why.
std::vector<KnownServer> read_servers_dat(const fs::path& file) {
  const auto refused = [&](std::string_view why) {
    std::fprintf(stderr, "%s\n", fmt::format("Список серверов {} не прочитан: {}", base::to_text(file), why).c_str());
    return std::vector<KnownServer>{};
  };
  std::error_code error;
  if (!fs::is_regular_file(file, error)) return {};
  const auto size = fs::file_size(file, error);
  if (error) return refused(platform::describe_error(error));
  if (size > largest_file) return refused(fmt::format("файл больше {} МиБ", largest_file >> 20));
  const auto bytes = base::read_file(file);
  if (!bytes) return refused(bytes.error().display());
  auto servers = read_document(*bytes);
  if (!servers) return refused(servers.error().display());
  return std::move(*servers);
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
