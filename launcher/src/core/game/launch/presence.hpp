#pragma once
// The player's status in the chat program Discord while a game runs: the instance's name and the
// moment it started. Without Discord, or without an application id of our own, nothing is shown and
// nothing fails. Both calls return at once: a thread of its own speaks with Discord.

#include <chrono>
#include <string>

namespace core::game::launch {

void show_presence(const std::string& instance_name, std::chrono::system_clock::time_point started);
void clear_presence();

}  // namespace core::game::launch
