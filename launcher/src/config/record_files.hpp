#pragma once
// The small record files beside settings.json: profiles.json in the data root, and pack_source.json,
// servers.json and last_world.json in an instance folder. Each load reads the whole file, each save
// replaces it; a file that does not parse is kept as "<name>.damaged" when a save replaces it.

#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/json.hpp"
#include "base/result.hpp"
#include "config/records.hpp"

namespace config {

namespace fs = std::filesystem;

fs::path profiles_path();

// Tokens come back in the clear; a missing or damaged file gives the empty record.
base::Result<Profiles> load_profiles_file();
// The accounts as load_profiles_file gives them, and the ids of those with a stored token that cannot be
// turned back now (the key store is away): their empty tokens are no sign of an ended session.
struct ProfilesRead {
  Profiles profiles;
  std::set<std::string> unreadable_accounts;
};
base::Result<ProfilesRead> read_profiles_file();
// Load, change and save under the file's lock; the change decides: nothing is written when it returns
// false. The answer is what it returned.
base::Result<bool> edit_profiles_file_if(const std::function<bool(Profiles&)>& change);
// The pages' own save: their value as compact JSON, tokens protected. Creates the data root. Neither
// save replaces a stored token with an empty one: the pages cannot empty a token, and one handed to
// them as empty could not be read.
base::Result<void> save_profiles_value(const base::Json& value);
// Fills in missing account kinds from their id prefixes; true when any account changed.
bool infer_account_types(Profiles& profiles);

// Unprotects the tokens of accounts in a JSON value of any shape, as the pages' own load carries the
// file through as a value.
base::Json unprotect_profile_tokens(base::Json value);

// A damaged pack_source.json is an error for every caller, unlike the other files.
base::Result<std::optional<PackSource>> load_pack_source(const fs::path& instance_folder);
base::Result<void> save_pack_source(const fs::path& instance_folder, const PackSource& source);
base::Json pack_source_to_json(const PackSource& source);
base::Result<PackSource> pack_source_from_json(const base::Json& value);

base::Result<std::vector<RecentServer>> load_recent_servers(const fs::path& instance_folder);
base::Result<void> save_recent_servers(const fs::path& instance_folder, const std::vector<RecentServer>& servers);
// Load, change and save servers.json under its lock; nothing is written when `change` answers false.
base::Result<void> edit_recent_servers(const fs::path& instance_folder,
                                       const std::function<bool(std::vector<RecentServer>&)>& change);

base::Result<std::optional<LastWorldEntry>> load_last_world(const fs::path& instance_folder);
base::Result<void> save_last_world(const fs::path& instance_folder, const LastWorldEntry& entry);

std::string instance_config_to_pretty_json(const InstanceConfig& config);

}  // namespace config
