#include "core/instance/worlds.hpp"
#include "commands/commands.hpp"

namespace commands {

namespace {

std::vector<std::string> list_worlds(std::string instance_id) { return core::list_worlds(instance_id); }

// Answered as the record's JSON value, keys sorted, like the last world inside the settings.
base::Result<base::Json> get_last_world(std::optional<std::string> instance_id) {
  const auto entry = TRY(core::get_last_world(instance_id));
  if (!entry) return base::Json(nullptr);
  return base::to_json_value(*entry);
}

base::Result<void> update_last_world(std::string instance_id, std::string world_name) {
  return core::update_last_world(instance_id, std::move(world_name));
}

}  // namespace

void add_world_commands(webhost::CommandTable& table) {
  table.async("list_worlds", list_worlds, "instanceId");
  table.sync("get_last_world", get_last_world, "instanceId");
  table.sync("update_last_world", update_last_world, "instanceId", "worldName");
}

}  // namespace commands
