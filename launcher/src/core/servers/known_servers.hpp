#pragma once
// The game's own server lists (servers.dat in the user's game folder and in every instance),
// read and never written.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace core {

struct KnownServer {
  std::string name;
  std::string ip;
  std::optional<std::string> icon;  // a data URL

  bool operator==(const KnownServer&) const = default;
};

// The servers of one file, plain or gzip-compressed. Never fails: a missing, damaged or hostile
// file gives fewer servers or none.
std::vector<KnownServer> read_servers_dat(const std::filesystem::path& file);
std::vector<KnownServer> parse_servers_dat(std::string_view bytes);
std::vector<KnownServer> read_instance_servers_dat(std::string_view instance_id);

// The user's own game folder first, then every instance; the first server seen for an address wins.
std::vector<KnownServer> collect_known_servers();

}  // namespace core
