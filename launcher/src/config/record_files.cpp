#include "config/record_files.hpp"

#include <map>
#include <utility>

#include <fmt/format.h>

#include "base/files.hpp"
#include "config/data_root.hpp"
#include "config/secrets.hpp"

namespace config {

namespace {

constexpr const char* token_keys[] = {"token", "ms_refresh_token"};

// Visits each text token of each account of a JSON value of any shape, with the account's id ("" for none).
template <typename Visit>
base::Result<base::Json> with_value_tokens(base::Json value, const Visit& visit) {
  if (!value.is_object()) return value;
  const auto accounts = value.find("accounts");
  if (accounts == value.end() || !accounts->is_array()) return value;
  for (auto& account : *accounts) {
    if (!account.is_object()) continue;
    const auto id = account.contains("id") && account["id"].is_string() ? account["id"].get<std::string>() : "";
    for (const char* key : token_keys)
      if (const auto token = account.find(key); token != account.end() && token->is_string())
        *token = TRY(visit(id, key, token->get<std::string>()));
  }
  return value;
}

// The tokens as the file holds them now, by account id and key, so that a save can write back a
// token that could not be read.
using StoredTokens = std::map<std::pair<std::string, std::string>, std::string>;

StoredTokens stored_tokens(const fs::path& path) {
  StoredTokens tokens;
  const auto text = base::read_text_if_exists(path);
  if (!text || !*text) return tokens;
  auto parsed = base::parse_json(**text);
  if (!parsed) return tokens;
  const auto keep = [&](const std::string& id, std::string_view key, const std::string& stored) {
    tokens[{id, std::string(key)}] = stored;
    return base::Result<std::string>(stored);
  };
  (void)with_value_tokens(std::move(parsed->value), keep);
  return tokens;
}

base::Result<std::string> protect_token(const StoredTokens& before, const std::string& id, std::string_view key,
                                        std::string_view plain) {
  const auto found = before.find({id, std::string(key)});
  return protect_secret_over(plain, found == before.end() ? std::string_view() : std::string_view(found->second));
}

base::Result<Profiles> protected_profiles(Profiles profiles, const StoredTokens& before) {
  for (auto& account : profiles.accounts) {
    account.token = TRY(protect_token(before, account.id, "token", account.token));
    account.ms_refresh_token = TRY(protect_token(before, account.id, "ms_refresh_token", account.ms_refresh_token));
  }
  return profiles;
}

ProfilesRead unprotected_profiles(Profiles profiles) {
  ProfilesRead read;
  for (auto& account : profiles.accounts)
    for (auto* token : {&account.token, &account.ms_refresh_token}) {
      auto plain = readable_secret(*token);
      if (!plain) read.unreadable_accounts.insert(account.id);
      *token = std::move(plain).value_or(std::string());
    }
  read.profiles = std::move(profiles);
  return read;
}

base::Result<base::Json> protected_value_tokens(base::Json value, const StoredTokens& before) {
  return with_value_tokens(std::move(value),
                           [&](const std::string& id, std::string_view key, const std::string& plain) {
                             return protect_token(before, id, key, plain);
                           });
}

base::Result<ProfilesRead> read_profiles_unlocked(const fs::path& path) {
  auto stored = TRY(base::load_record_file<Profiles>(path));
  return unprotected_profiles(stored.value_or(Profiles{}));
}

base::Result<Profiles> load_profiles_unlocked(const fs::path& path) {
  return TRY(read_profiles_unlocked(path)).profiles;
}

base::Result<void> save_profiles_unlocked(const fs::path& path, const Profiles& profiles) {
  TRY_VOID(base::create_folders(path.parent_path()));
  const auto protected_record = TRY(protected_profiles(profiles, stored_tokens(path)));
  return base::save_record_file<Profiles>(path, base::to_pretty_text(protected_record));
}

}  // namespace

fs::path profiles_path() { return data_root_dir() / "profiles.json"; }

base::Result<Profiles> load_profiles_file() {
  const auto path = profiles_path();
  const auto lock = base::lock_file(path);
  return load_profiles_unlocked(path);
}

base::Result<ProfilesRead> read_profiles_file() {
  const auto path = profiles_path();
  const auto lock = base::lock_file(path);
  return read_profiles_unlocked(path);
}

base::Result<bool> edit_profiles_file_if(const std::function<bool(Profiles&)>& change) {
  const auto path = profiles_path();
  const auto lock = base::lock_file(path);
  auto profiles = TRY(load_profiles_unlocked(path));
  if (!change(profiles)) return false;
  TRY_VOID(save_profiles_unlocked(path, profiles));
  return true;
}

base::Result<void> save_profiles_value(const base::Json& value) {
  const auto path = profiles_path();
  const auto lock = base::lock_file(path);
  TRY_VOID(base::create_folders(path.parent_path()));
  const auto protected_value = TRY(protected_value_tokens(value, stored_tokens(path)));
  return base::save_record_file<Profiles>(path, base::to_compact(protected_value));
}

bool infer_account_types(Profiles& profiles) {
  bool changed = false;
  for (auto& account : profiles.accounts) {
    if (!account.acc_type.empty()) continue;
    if (account.id.starts_with("ms-"))
      account.acc_type = "microsoft";
    else if (account.id.starts_with("elyby-"))
      account.acc_type = "elyby";
    else
      account.acc_type = "offline";
    changed = true;
  }
  return changed;
}

base::Json unprotect_profile_tokens(base::Json value) {
  // Unprotecting gives a text for every value, so this walk has no failure to pass on.
  return with_value_tokens(std::move(value),
                           [](const std::string&, std::string_view, const std::string& stored) {
                             return base::Result<std::string>(unprotect_secret(stored));
                           })
      .value();
}

base::Result<std::optional<PackSource>> load_pack_source(const fs::path& instance_folder) {
  const auto text = TRY(base::read_text_if_exists(instance_folder / "pack_source.json"));
  if (!text) return std::optional<PackSource>{};
  return std::optional<PackSource>(TRY(base::parse_as<PackSource>(*text)));
}

base::Result<void> save_pack_source(const fs::path& instance_folder, const PackSource& source) {
  const auto path = instance_folder / "pack_source.json";
  return base::save_record_file<PackSource>(path, base::to_pretty(base::JsonCodec<PackSource>::write_ordered(source)));
}

base::Json pack_source_to_json(const PackSource& source) { return base::JsonCodec<PackSource>::write(source); }

base::Result<PackSource> pack_source_from_json(const base::Json& value) {
  return base::JsonCodec<PackSource>::read(value, {});
}

base::Result<std::vector<RecentServer>> load_recent_servers(const fs::path& instance_folder) {
  auto servers = TRY(base::load_record_file<std::vector<RecentServer>>(instance_folder / "servers.json"));
  return servers.value_or(std::vector<RecentServer>{});
}

base::Result<void> save_recent_servers(const fs::path& instance_folder, const std::vector<RecentServer>& servers) {
  base::OrderedJson list = base::OrderedJson::array();
  for (const auto& server : servers) list.push_back(base::to_ordered_json(server));
  return base::save_record_file<std::vector<RecentServer>>(instance_folder / "servers.json", base::to_pretty(list));
}

base::Result<void> edit_recent_servers(const fs::path& instance_folder,
                                       const std::function<bool(std::vector<RecentServer>&)>& change) {
  const auto lock = base::lock_file(instance_folder / "servers.json");
  auto servers = TRY(load_recent_servers(instance_folder));
  if (!change(servers)) return {};
  return save_recent_servers(instance_folder, servers);
}

base::Result<std::optional<LastWorldEntry>> load_last_world(const fs::path& instance_folder) {
  return base::load_record_file<LastWorldEntry>(instance_folder / "last_world.json");
}

base::Result<void> save_last_world(const fs::path& instance_folder, const LastWorldEntry& entry) {
  return base::save_record_file<LastWorldEntry>(instance_folder / "last_world.json", base::to_pretty_text(entry));
}

std::string instance_config_to_pretty_json(const InstanceConfig& config) { return base::to_pretty_text(config); }

// Pack sources name their kind in the member `source` of the same object.

std::string_view PackSource::source() const {
  static constexpr std::string_view names[] = {"modrinth", "curseforge", "custom"};
  return names[kind.index()];
}

std::vector<InstalledFile>& PackSource::installed_files() {
  return std::visit([](auto& variant) -> std::vector<InstalledFile>& { return variant.installed_files; }, kind);
}

const std::vector<InstalledFile>& PackSource::installed_files() const {
  return std::visit([](const auto& variant) -> const std::vector<InstalledFile>& { return variant.installed_files; },
                    kind);
}

}  // namespace config

base::Result<config::PackSource> base::JsonCodec<config::PackSource>::read(const base::Json& value,
                                                                           const base::ReadContext& context) {
  if (!value.is_object())
    return base::fail(context.fault_here(base::invalid_type(value, "internally tagged enum PackSource")));
  const auto tag_context = context.at("source");
  if (context.first_of_repeated("source"))
    return base::fail(tag_context.fault_here(base::Error::json("duplicate field `source`")));
  const auto tag = value.find("source");
  if (tag == value.end()) return base::fail(context.fault_here(base::Error::json("missing field `source`")));
  if (!tag->is_string()) return base::fail(tag_context.fault_here(base::invalid_type(*tag, "variant identifier")));
  const auto& kind = tag->get_ref<const std::string&>();
  if (kind == "modrinth") return config::PackSource{TRY(base::read_record<config::ModrinthPackSource>(value, context))};
  if (kind == "curseforge")
    return config::PackSource{TRY(base::read_record<config::CurseforgePackSource>(value, context))};
  if (kind == "custom") return config::PackSource{TRY(base::read_record<config::CustomPackSource>(value, context))};
  return base::fail(tag_context.fault_here(base::Error::json(
      fmt::format("unknown variant `{}`, expected one of `modrinth`, `curseforge`, `custom`", kind))));
}

base::OrderedJson base::JsonCodec<config::PackSource>::write_ordered(const config::PackSource& source) {
  base::OrderedJson out = {{"source", std::string(source.source())}};
  const auto fields = std::visit([](const auto& variant) { return base::to_ordered_json(variant); }, source.kind);
  for (const auto& [key, member] : fields.items()) out[key] = member;
  return out;
}

base::Json base::JsonCodec<config::PackSource>::write(const config::PackSource& source) {
  return base::Json(write_ordered(source));
}
