#pragma once
// An instance's worlds (the folders of its `saves`) and the world played last, kept per instance in
// last_world.json and once more in the settings for the home page.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"
#include "config/records.hpp"

namespace core {

// World folder names in listing order; links are not worlds. Empty for a missing instance.
std::vector<std::string> list_worlds(std::string_view instance_id);

// The instance's entry, or with no instance the settings' one; nullopt when there is none.
base::Result<std::optional<config::LastWorldEntry>> get_last_world(const std::optional<std::string>& instance_id);

// Stamps `world_name` with the current time in the instance's last_world.json and in the settings.
// An empty id names no instance and changes the settings alone.
base::Result<void> update_last_world(std::string_view instance_id, std::string world_name);

// Whole seconds since the Unix epoch; 0 for a clock set before it.
std::uint64_t unix_now();

// The display name of instance `id`, when an instance of that id lists.
std::optional<std::string> instance_name(std::string_view id);

}  // namespace core
