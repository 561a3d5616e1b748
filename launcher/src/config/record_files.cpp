#include "config/record_files.hpp"

#include <fmt/format.h>

#include "base/files.hpp"
#include "config/data_root.hpp"
#include "config/secrets.hpp"

namespace config {

namespace {

// Protecting may fail and unprotecting never does; both go through one walk over the tokens.
using TokenConversion = base::Result<std::string> (*)(std::string_view);

base::Result<std::string> protect_one(std::string_view plain) { return protect_secret(plain); }
base::Result<std::string> unprotect_one(std::string_view stored) { return unprotect_secret(stored); }

base::Result<Profiles> with_tokens(Profiles profiles, TokenConversion convert) {
  for (auto& account : profiles.accounts)
    for (auto* token : {&account.token, &account.ms_refresh_token}) *token = TRY(convert(*token));
  return profiles;
}

base::Result<base::Json> convert_value_tokens(base::Json value, TokenConversion convert) {
  if (!value.is_object()) return value;
  const auto accounts = value.find("accounts");
  if (accounts == value.end() || !accounts->is_array()) return value;
  for (auto& account : *accounts) {
    if (!account.is_object()) continue;
    for (const char* key : {"token", "ms_refresh_token"}) {
      const auto token = account.find(key);
      if (token != account.end() && token->is_string()) *token = TRY(convert(token->get<std::string>()));
    }
  }
  return value;
}

base::Result<Profiles> load_profiles_unlocked(const fs::path& path) {
  auto stored = TRY(base::load_record_file<Profiles>(path));
  return with_tokens(stored.value_or(Profiles{}), unprotect_one);
}

base::Result<void> save_profiles_unlocked(const fs::path& path, const Profiles& profiles) {
  TRY_VOID(base::create_folders(path.parent_path()));
  const auto protected_profiles = TRY(with_tokens(profiles, protect_one));
  return base::save_record_file<Profiles>(path, base::to_pretty_text(protected_profiles));
}

}  // namespace

fs::path profiles_path() { return data_root_dir() / "profiles.json"; }

base::Result<Profiles> load_profiles_file() {
  const auto path = profiles_path();
  const auto lock = base::lock_file(path);
  return load_profiles_unlocked(path);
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
  const auto protected_value = TRY(protect_profile_tokens(value));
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

base::Result<base::Json> protect_profile_tokens(base::Json value) {
  return convert_value_tokens(std::move(value), protect_one);
}
base::Json unprotect_profile_tokens(base::Json value) {
  // Unprotecting gives a text for every value, so this walk has no failure to pass on.
  return convert_value_tokens(std::move(value), unprotect_one).value();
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
