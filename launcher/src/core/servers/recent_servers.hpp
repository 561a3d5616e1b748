#pragma once
// The servers the launcher remembers: one list in the settings, one in each instance's servers.json.
// An absent or empty instance id means the settings' list.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/json.hpp"
#include "base/result.hpp"

namespace core {

using InstanceChoice = std::optional<std::string>;

// The remembered servers merged with those of the game's servers.dat files, most recent first.
base::Result<std::vector<base::Json>> load_servers(const InstanceChoice& instance_id);

// Adds a server by hand, or renames the remembered one with that address.
base::Result<void> add_recent_server(const std::string& ip, const std::string& name, const InstanceChoice& instance_id);

// Stamps the server the player joins with the current time, in the instance's list and in the
// settings' list, which the home page shows.
base::Result<void> update_server_last_played(const std::string& ip, const std::string& name,
                                             const InstanceChoice& instance_id);

// Appends the servers of the game's files that the list does not know yet; answers how many.
base::Result<std::uint64_t> import_servers_from_dat(const InstanceChoice& instance_id);

}  // namespace core
