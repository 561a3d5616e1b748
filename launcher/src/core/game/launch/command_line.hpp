#pragma once
// The game's command line as a pure function of what the launch has gathered: the version records,
// the folders, the account and the user's choices. Nothing here reads the disk or the settings, so
// every rule can be tried on a record alone.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/game/install/version_record.hpp"

namespace core::game::launch {

namespace fs = std::filesystem;

struct Player {
  std::string name;
  std::string uuid;
  std::string access_token;
  std::string user_type;  // "msa" for Microsoft accounts, "mojang" for the others
};

struct Folders {
  fs::path game;       // the instance folder, also the working folder
  fs::path libraries;  // shared Maven-style library folder
  fs::path assets;
  fs::path game_assets;  // where a game that reads its assets by name finds them; else `assets`
  fs::path natives;
  fs::path client_jar;
  fs::path version;  // versions/<id>, where a Forge installer.jar lies
};

struct Host {
  std::string system;  // "linux" or "windows", as library and argument rules name it
  std::string arch;    // "x86_64", "x86", "arm64"
  char class_path_separator = ':';
};

// An agent for the account's own session service.
struct AuthlibAgent {
  fs::path jar;
  std::string server;
};

struct LinuxSwitches {
  bool unlock_experimental = false;
  std::optional<std::string> openal_library;
};

struct CommandLineInput {
  // The requested version first, then each parent it inherits from, as read_version_chain gives them.
  std::vector<ChainLink> chain;
  Folders folders;
  Host host;
  Player player;
  std::uint32_t memory_mb = 4096;
  std::vector<std::string> user_jvm_arguments;
  std::string server;  // "host" or "host:port"; empty when not joining
  std::optional<AuthlibAgent> agent;
  LinuxSwitches linux_switches;
  std::string launcher_name = "pellisar";
  std::string launcher_version;
};

// The arguments that follow the Java executable.
std::vector<std::string> build_command_line(const CommandLineInput& input);

// The class path entries, in order, the client jar last.
std::vector<fs::path> class_path(const CommandLineInput& input);

// A user's text of JVM arguments as separate arguments: blanks separate, and single or double quotes
// keep blanks inside one argument.
std::vector<std::string> split_arguments(std::string_view text);

}  // namespace core::game::launch
