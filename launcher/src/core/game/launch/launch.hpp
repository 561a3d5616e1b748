#pragma once
// Starting an instance's game: the account, the Java runtime, the memory and the arguments, then the
// child process and its session.

#include <optional>
#include <string>

#include "base/host.hpp"
#include "base/result.hpp"

namespace core::game::launch {

struct LaunchRequest {
  std::string instance_id;
  std::string version_id;
  std::string username;
  std::string uuid;
  std::string token;
  std::string account_type;  // "microsoft", "elyby" or "offline"
  std::string server;        // empty when not joining
  std::optional<std::string> world_name;
};

base::Result<std::string> launch_game(base::Events& events, const LaunchRequest& request);

// Registers the stop of a running game before its instance is deleted; lives as long as the program.
void stop_games_of_deleted_instances();

}  // namespace core::game::launch
