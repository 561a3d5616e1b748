#pragma once
// The instances on disk: creating them, listing them and rewriting one group of fields of an
// instance.json at a time. Nothing is kept in memory; every call reads the files anew.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"
#include "config/records.hpp"

namespace core {

struct NewInstance {
  std::string name;
  std::string game_version;
  std::string loader;
  std::string loader_version;
  std::optional<std::string> icon_source;  // a picture to copy in
};

// The new instance's id: the name made into an id, with "_2", "_3"... when it is taken.
base::Result<std::string> create_instance_dir(const NewInstance& instance);

// Every instance whose instance.json reads, in listing order, with its icon resolved for display.
base::Result<std::vector<config::InstanceConfig>> list_instances();

// Load-change-save of an instance's instance.json under that file's lock. A missing instance, or a
// record that does not read, is "Сборка не найдена".
base::Result<void> edit_instance_config(std::string_view id,
                                        const std::function<void(config::InstanceConfig&)>& change);

base::Result<void> set_instance_core(std::string_view id, std::string game_version, std::string loader,
                                     std::string loader_version);
base::Result<void> set_instance_settings(std::string_view id, config::InstanceSettings settings);
base::Result<void> set_instance_name(std::string_view id, std::string name);
// Adds the seconds of a game session; the total stops at the largest count rather than wrapping.
base::Result<void> add_instance_playtime(std::string_view id, std::uint64_t seconds);

base::Result<void> remove_pack_source(std::string_view id);

// The instance's own folders, sorted: no links, nothing hidden, no crash reports.
std::vector<std::string> list_instance_subfolders(std::string_view id);

}  // namespace core
