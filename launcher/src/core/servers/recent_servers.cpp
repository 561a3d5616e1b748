#include "core/servers/recent_servers.hpp"

#include <algorithm>
#include <functional>
#include <set>

#include "base/files.hpp"
#include "base/text.hpp"
#include "config/record_files.hpp"
#include "config/settings.hpp"
#include "core/instance/folders.hpp"
#include "core/instance/orderings.hpp"
#include "core/instance/worlds.hpp"
#include "core/servers/known_servers.hpp"

namespace core {

namespace {

using config::RecentServer;
using ServerList = std::vector<RecentServer>;

bool names_instance(const InstanceChoice& instance_id) { return instance_id && !instance_id->empty(); }

// Changes the chosen list under its file's lock; nothing is written when `change` answers false.
base::Result<void> edit_server_list(const InstanceChoice& instance_id, const std::function<bool(ServerList&)>& change) {
  if (!names_instance(instance_id))
    return config::edit_launcher_settings_when(
        [&](config::LauncherSettings& settings) { return change(settings.recent_servers); });
  const auto folder = instance_folder(*instance_id);
  if (!folder) return base::fail(base::Error::custom("Недопустимый идентификатор сборки: " + *instance_id));
  return config::edit_recent_servers(*folder, change);
}

RecentServer* find_server(ServerList& servers, std::string_view ip) {
  const auto found = std::find_if(servers.begin(), servers.end(), [&](const RecentServer& s) { return s.ip == ip; });
  return found == servers.end() ? nullptr : &*found;
}

base::Json entry_of(const RecentServer& server) {
  base::Json entry = {{"ip", server.ip},
                      {"name", server.name},
                      {"last_played", server.last_played},
                      {"playtime_hours", server.playtime_hours},
                      {"icon", nullptr},
                      {"source", "settings"}};
  if (server.last_instance_id) entry["last_instance_id"] = *server.last_instance_id;
  if (server.last_instance_name) entry["last_instance_name"] = *server.last_instance_name;
  return entry;
}

base::Json entry_of(const KnownServer& server) {
  return {{"ip", server.ip},
          {"name", server.name},
          {"last_played", 0},
          {"playtime_hours", 0},
          {"icon", server.icon ? base::Json(*server.icon) : base::Json(nullptr)},
          {"source", "servers_dat"}};
}

std::vector<base::Json> merge(const ServerList& remembered, const std::vector<KnownServer>& known) {
  std::vector<base::Json> entries;
  std::set<std::string> seen;
  for (const auto& server : remembered)
    if (seen.insert(server.ip).second) entries.push_back(entry_of(server));
  for (const auto& server : known)
    if (seen.insert(server.ip).second) entries.push_back(entry_of(server));
  sort_server_list_by_last_played(entries);
  return entries;
}

struct Stamp {
  std::string ip;
  std::string name;  // empty: keep the stored name
  std::uint64_t now = 0;
  std::optional<std::string> instance_id;
  std::optional<std::string> instance_name;
};

bool apply_stamp(ServerList& servers, const Stamp& stamp) {
  RecentServer* server = find_server(servers, stamp.ip);
  if (!server) {
    servers.push_back({.ip = stamp.ip, .name = stamp.name.empty() ? stamp.ip : stamp.name});
    server = &servers.back();
  } else if (!stamp.name.empty()) {
    server->name = stamp.name;
  }
  server->last_played = stamp.now;
  server->last_instance_id = stamp.instance_id;
  server->last_instance_name = stamp.instance_name;
  sort_recent_servers(servers);
  return true;
}

}  // namespace

base::Result<std::vector<base::Json>> load_servers(const InstanceChoice& instance_id) {
  if (!names_instance(instance_id)) {
    const auto known = collect_known_servers();
    return merge(TRY(config::load_launcher_settings()).recent_servers, known);
  }
  const auto folder = instance_folder(*instance_id);
  if (!folder) return std::vector<base::Json>{};
  const auto remembered = TRY(config::load_recent_servers(*folder));
  return merge(remembered, read_instance_servers_dat(*instance_id));
}

base::Result<void> add_recent_server(const std::string& ip, const std::string& name,
                                     const InstanceChoice& instance_id) {
  const std::string address(base::trim(ip));
  if (address.empty()) return base::fail(base::Error::message("IP не может быть пустым"));
  const std::string trimmed_name(base::trim(name));
  const std::string display = trimmed_name.empty() ? address : trimmed_name;
  return edit_server_list(instance_id, [&](ServerList& servers) {
    if (auto* server = find_server(servers, address))
      server->name = display;
    else
      servers.push_back({.ip = address, .name = display});
    sort_recent_servers(servers);
    return true;
  });
}

base::Result<void> update_server_last_played(const std::string& ip, const std::string& name,
                                             const InstanceChoice& instance_id) {
  const Stamp stamp{.ip = ip,
                    .name = name,
                    .now = unix_now(),
                    .instance_id = instance_id,
                    .instance_name = instance_id ? instance_name(*instance_id) : std::nullopt};
  const auto apply = [&](ServerList& servers) { return apply_stamp(servers, stamp); };
  if (names_instance(instance_id)) TRY_VOID(edit_server_list(instance_id, apply));
  return edit_server_list(std::nullopt, apply);
}

base::Result<std::uint64_t> import_servers_from_dat(const InstanceChoice& instance_id) {
  const auto found = names_instance(instance_id) ? read_instance_servers_dat(*instance_id) : collect_known_servers();
  std::uint64_t added = 0;
  TRY_VOID(edit_server_list(instance_id, [&](ServerList& servers) {
    std::set<std::string> seen;
    for (const auto& server : servers) seen.insert(server.ip);
    for (const auto& server : found) {
      if (!seen.insert(server.ip).second) continue;
      servers.push_back({.ip = server.ip, .name = server.name});
      ++added;
    }
    return added > 0;
  }));
  return added;
}

}  // namespace core
