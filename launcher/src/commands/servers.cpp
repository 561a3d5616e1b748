/*
 * Gives the pages the commands on the list of servers: reading it, adding to it, noting when a
 * server was last played, importing from a dat file and pinging. The list commands pass on an
 * InstanceChoice, which tells core whose list is meant.
 */
#include "commands/commands.hpp"
#include "core/servers/recent_servers.hpp"
#include "core/servers/status.hpp"

namespace commands {

namespace {

using core::InstanceChoice;

base::Result<std::vector<base::Json>> load_servers(InstanceChoice instance_id) {
  return core::load_servers(instance_id);
}

base::Result<void> add_recent_server(std::string ip, std::string name, InstanceChoice instance_id) {
  return core::add_recent_server(ip, name, instance_id);
}

base::Result<void> update_server_last_played(std::string ip, std::string name, InstanceChoice instance_id) {
  return core::update_server_last_played(ip, name, instance_id);
}

// The number in the answer comes from core; a failed import is an error, not a zero.
base::Result<std::uint64_t> import_servers_from_dat(InstanceChoice instance_id) {
  return core::import_servers_from_dat(instance_id);
}

base::Result<base::Json> ping_server(std::string ip) { return core::ping_server(ip); }

}  // namespace

void add_server_commands(webhost::CommandTable& table) {
  table.sync("load_servers", load_servers, "instanceId");
  table.sync("add_recent_server", add_recent_server, "ip", "name", "instanceId");
  table.sync("update_server_last_played", update_server_last_played, "ip", "name", "instanceId");
  table.sync("import_servers_from_dat", import_servers_from_dat, "instanceId");
  // The ping is asynchronous, unlike the list commands, because it has to wait for a server to
  // answer.
  table.async("ping_server", ping_server, "ip");
}

}  // namespace commands
