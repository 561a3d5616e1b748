/*
 * Gives the pages the commands that start and stop games and tell which sessions run, along with
 * the figures and target rectangle of the overlay. Sessions are kept by core::game::launch, not
 * here.
 */
#include "core/game/launch/launch.hpp"
#include "commands/commands.hpp"
#include "core/game/launch/overlay.hpp"
#include "core/game/launch/sessions.hpp"

namespace commands {

namespace {

using webhost::App;
namespace launch = core::game::launch;

base::Result<std::string> launch_game(App& app, std::string instance_id, std::string version_id, std::string username,
                                      std::string uuid, std::string token, std::string account_type, std::string server,
                                      std::optional<std::string> world_name) {
  // The eight values fill the launch request by position, seven of them as plain text, so their
  // order must follow the struct's fields.
  return launch::launch_game(
      app, {std::move(instance_id), std::move(version_id), std::move(username), std::move(uuid), std::move(token),
            std::move(account_type), std::move(server), std::move(world_name)});
}

void stop_instance(std::string instance_id) { launch::stop_session(instance_id); }

}  // namespace

void add_launch_commands(webhost::CommandTable& table) {
  // Called while the table is being built, so it is in place before a page can launch a game or
  // delete an instance through that table.
  launch::stop_games_of_deleted_instances();
  table.async("launch_game", launch_game, "instanceId", "versionId", "username", "uuid", "token", "accType", "serverIp",
              "worldName");
  table.sync("stop_instance", stop_instance, "instanceId");
  table.sync("is_game_session_running", launch::any_session_running);
  table.sync("get_running_instance_ids", launch::running_instance_ids);
  table.sync("get_overlay_target_rect", launch::overlay_target_rect);
  table.sync("get_game_overlay_stats", launch::game_overlay_stats);
}

}  // namespace commands
