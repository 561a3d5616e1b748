#pragma once
// The records the launcher stores, each declared once. Their owners' commands live elsewhere; this
// is their form on disk and in answers.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <variant>
#include <vector>

#include "base/record.hpp"

namespace config {

// The records of instances, worlds, servers and content also read as a JSON array of their members
// in declared order, which instance files and pack manifests may hold in place of an object.
using base::Absent;
using base::field;
using base::Presence;
constexpr auto optional = Presence::optional;

struct InstanceSettings {
  bool override_global = false;
  std::uint32_t ram_mb = 0;
  std::string jvm_args;
  bool use_discrete_gpu = false;
  std::string custom_java_path;

  bool operator==(const InstanceSettings&) const = default;
  static constexpr std::string_view record_name = "InstanceSettings";
  static constexpr auto array_form = base::ArrayForm::accepted;
  static constexpr auto fields() {
    using R = InstanceSettings;
    return std::tuple{field("override_global", &R::override_global), field("ram_mb", &R::ram_mb),
                      field("jvm_args", &R::jvm_args), field("use_discrete_gpu", &R::use_discrete_gpu, optional),
                      field("custom_java_path", &R::custom_java_path, optional)};
  }
};

struct InstanceConfig {
  std::string id;
  std::string name;
  std::string game_version;
  std::string loader;
  std::string loader_version;
  std::string icon;
  std::optional<InstanceSettings> settings;
  std::uint64_t playtime = 0;

  bool operator==(const InstanceConfig&) const = default;
  static constexpr std::string_view record_name = "InstanceConfig";
  static constexpr auto array_form = base::ArrayForm::accepted;
  static constexpr auto fields() {
    using R = InstanceConfig;
    return std::tuple{field("id", &R::id),
                      field("name", &R::name),
                      field("game_version", &R::game_version),
                      field("loader", &R::loader),
                      field("loader_version", &R::loader_version, optional),
                      field("icon", &R::icon, optional),
                      field("settings", &R::settings, optional),
                      field("playtime", &R::playtime, optional)};
  }
};

struct RecentServer {
  std::string ip;
  std::string name;
  std::uint64_t last_played = 0;
  double playtime_hours = 0.0;
  std::optional<std::string> last_instance_id;
  std::optional<std::string> last_instance_name;

  bool operator==(const RecentServer&) const = default;
  static constexpr std::string_view record_name = "RecentServer";
  static constexpr auto array_form = base::ArrayForm::accepted;
  static constexpr auto fields() {
    using R = RecentServer;
    return std::tuple{field("ip", &R::ip),
                      field("name", &R::name),
                      field("last_played", &R::last_played),
                      field("playtime_hours", &R::playtime_hours, optional),
                      field("last_instance_id", &R::last_instance_id, optional),
                      field("last_instance_name", &R::last_instance_name, optional)};
  }
};

struct LastWorldEntry {
  std::string instance_id;
  std::string instance_name;
  std::string world_name;
  std::uint64_t last_played = 0;

  bool operator==(const LastWorldEntry&) const = default;
  static constexpr std::string_view record_name = "LastWorldEntry";
  static constexpr auto array_form = base::ArrayForm::accepted;
  static constexpr auto fields() {
    using R = LastWorldEntry;
    return std::tuple{field("instance_id", &R::instance_id), field("instance_name", &R::instance_name),
                      field("world_name", &R::world_name), field("last_played", &R::last_played)};
  }
};

struct AccountInfo {
  std::string id;
  std::string username;
  std::string uuid;
  std::string token;
  std::string acc_type;
  std::string active_skin_id;
  std::string ms_refresh_token;

  bool operator==(const AccountInfo&) const = default;
  static constexpr std::string_view record_name = "AccountInfo";
  static constexpr auto fields() {
    using R = AccountInfo;
    return std::tuple{field("id", &R::id),
                      field("username", &R::username),
                      field("uuid", &R::uuid),
                      field("token", &R::token),
                      field("acc_type", &R::acc_type, optional),
                      field("active_skin_id", &R::active_skin_id, optional),
                      field("ms_refresh_token", &R::ms_refresh_token, optional)};
  }
};

struct SkinPreset {
  std::string id;
  std::string name;
  std::string skin_type;
  std::string skin_data;
  std::string username;
  std::string model;
  std::string cape_url;
  std::string cape_type;

  bool operator==(const SkinPreset&) const = default;
  static constexpr std::string_view record_name = "SkinPreset";
  static constexpr auto fields() {
    using R = SkinPreset;
    return std::tuple{field("id", &R::id),
                      field("name", &R::name),
                      field("skin_type", &R::skin_type, optional),
                      field("skin_data", &R::skin_data, optional),
                      field("username", &R::username, optional),
                      field("model", &R::model, optional),
                      field("cape_url", &R::cape_url, optional),
                      field("cape_type", &R::cape_type, optional)};
  }
};

struct Profiles {
  std::vector<AccountInfo> accounts;
  std::string active_account_id;
  std::vector<SkinPreset> skin_presets;

  bool operator==(const Profiles&) const = default;
  static constexpr std::string_view record_name = "Profiles";
  static constexpr auto fields() {
    using R = Profiles;
    return std::tuple{field("accounts", &R::accounts), field("active_account_id", &R::active_account_id),
                      field("skin_presets", &R::skin_presets, optional)};
  }
};

struct DeviceCodeResponse {
  std::string user_code;
  std::string device_code;
  std::string verification_uri;
  std::uint64_t interval = 0;

  static constexpr std::string_view record_name = "DeviceCodeResponse";
  static constexpr auto fields() {
    using R = DeviceCodeResponse;
    return std::tuple{field("user_code", &R::user_code), field("device_code", &R::device_code),
                      field("verification_uri", &R::verification_uri), field("interval", &R::interval)};
  }
};

// What the mod platforms told about one content file of an instance.
struct ModMeta {
  std::string project_id;
  std::string version_id;
  std::string title;
  std::string icon_url;
  std::string version_name;

  bool operator==(const ModMeta&) const = default;
  static constexpr std::string_view record_name = "ModMeta";
  static constexpr auto array_form = base::ArrayForm::accepted;
  static constexpr auto fields() {
    using R = ModMeta;
    return std::tuple{field("project_id", &R::project_id), field("version_id", &R::version_id),
                      field("title", &R::title), field("icon_url", &R::icon_url),
                      field("version_name", &R::version_name)};
  }
};

struct InstalledFile {
  std::string path;
  std::string sha1;

  bool operator==(const InstalledFile&) const = default;
  static constexpr std::string_view record_name = "InstalledFile";
  static constexpr auto fields() {
    return std::tuple{field("path", &InstalledFile::path), field("sha1", &InstalledFile::sha1)};
  }
};

// The three kinds of pack source; `source` names the kind inside the same object.
struct ModrinthPackSource {
  std::string project_id;
  std::string version_id;
  std::optional<std::string> version_name;
  std::vector<InstalledFile> installed_files;

  bool operator==(const ModrinthPackSource&) const = default;
  static constexpr std::string_view record_name = "ModrinthPackSource";
  static constexpr auto fields() {
    using R = ModrinthPackSource;
    return std::tuple{field("project_id", &R::project_id), field("version_id", &R::version_id),
                      field("version_name", &R::version_name, optional, Absent::omitted),
                      field("installed_files", &R::installed_files, optional)};
  }
};

struct CurseforgePackSource {
  std::string project_id;
  std::string file_id;
  std::optional<std::string> version_name;
  std::vector<InstalledFile> installed_files;

  bool operator==(const CurseforgePackSource&) const = default;
  static constexpr std::string_view record_name = "CurseforgePackSource";
  static constexpr auto fields() {
    using R = CurseforgePackSource;
    return std::tuple{field("project_id", &R::project_id), field("file_id", &R::file_id),
                      field("version_name", &R::version_name, optional, Absent::omitted),
                      field("installed_files", &R::installed_files, optional)};
  }
};

struct CustomPackSource {
  std::string pack_url;
  std::optional<std::string> pack_id;
  std::string installed_mrpack_sha1;
  std::vector<InstalledFile> installed_files;

  bool operator==(const CustomPackSource&) const = default;
  static constexpr std::string_view record_name = "CustomPackSource";
  static constexpr auto fields() {
    using R = CustomPackSource;
    return std::tuple{field("pack_url", &R::pack_url), field("pack_id", &R::pack_id, optional, Absent::omitted),
                      field("installed_mrpack_sha1", &R::installed_mrpack_sha1),
                      field("installed_files", &R::installed_files, optional)};
  }
};

struct PackSource {
  std::variant<ModrinthPackSource, CurseforgePackSource, CustomPackSource> kind;

  std::string_view source() const;
  std::vector<InstalledFile>& installed_files();
  const std::vector<InstalledFile>& installed_files() const;
  bool operator==(const PackSource&) const = default;
};

// Settings that the launcher keeps for every instance; the file is settings.json in the data root.
struct LauncherSettings {
  std::uint32_t ram_mb = 4096;
  std::string jvm_args = "-XX:+UseG1GC -XX:+UnlockExperimentalVMOptions";
  std::string wrapper;
  bool close_on_launch = true;
  std::string custom_java_path;
  std::vector<RecentServer> recent_servers;
  std::optional<LastWorldEntry> last_world;
  // Member initialisers are the values a file without the key reads as; the record used when there
  // is no file at all (default_launcher_settings) differs in `theme` and `mod_provider`.
  std::string theme;
  std::string background;
  bool download_dependencies = true;
  bool hybrid_provider_enabled = false;
  bool internal_file_browser = false;
  bool show_news = true;
  std::string mod_provider;
  std::string curseforge_api_key;
  std::vector<base::Json> custom_themes;
  bool discord_rich_presence = true;
  bool show_advanced_tab = false;
  double token_refresh_active_hours = 22.0;
  bool token_refresh_on_instance_launch = false;
  std::uint64_t launcher_active_ms_accumulated = 0;
  std::string java_download_provider = "adoptium";
  std::string yggdrasil_client_token;
  std::map<std::string, std::string> java_major_default_subdir;
  bool reduce_motion = false;
  bool linux_jvm_unlock_experimental = false;
  bool linux_lwjgl_openal_libname = false;
  std::string linux_openal_lib_path = "/usr/lib/libopenal.so";
  std::string download_proxy_url;
  bool show_friends_chat_tab = false;
  std::string pellisar_api_base_url = default_web_service();
  bool chat_profile_mc_server = false;
  bool ingame_overlay_enabled = false;
  std::string ingame_overlay_hotkey = "Alt+Backquote";

  static std::string default_web_service();

  bool operator==(const LauncherSettings&) const = default;
  static constexpr std::string_view record_name = "LauncherSettings";
  static constexpr auto fields() {
    using R = LauncherSettings;
    return std::tuple{field("ram_mb", &R::ram_mb),
                      field("jvm_args", &R::jvm_args),
                      field("wrapper", &R::wrapper),
                      field("close_on_launch", &R::close_on_launch),
                      field("custom_java_path", &R::custom_java_path),
                      field("recent_servers", &R::recent_servers, optional),
                      field("last_world", &R::last_world, optional),
                      field("theme", &R::theme, optional),
                      field("background", &R::background, optional),
                      field("download_dependencies", &R::download_dependencies, optional),
                      field("hybrid_provider_enabled", &R::hybrid_provider_enabled, optional),
                      field("internal_file_browser", &R::internal_file_browser, optional),
                      field("show_news", &R::show_news, optional),
                      field("mod_provider", &R::mod_provider, optional),
                      field("curseforge_api_key", &R::curseforge_api_key, optional),
                      field("custom_themes", &R::custom_themes, optional),
                      field("discord_rich_presence", &R::discord_rich_presence, optional),
                      field("show_advanced_tab", &R::show_advanced_tab, optional),
                      field("token_refresh_active_hours", &R::token_refresh_active_hours, optional),
                      field("token_refresh_on_instance_launch", &R::token_refresh_on_instance_launch, optional),
                      field("launcher_active_ms_accumulated", &R::launcher_active_ms_accumulated, optional),
                      field("java_download_provider", &R::java_download_provider, optional),
                      field("yggdrasil_client_token", &R::yggdrasil_client_token, optional),
                      field("java_major_default_subdir", &R::java_major_default_subdir, optional),
                      field("reduce_motion", &R::reduce_motion, optional),
                      field("linux_jvm_unlock_experimental", &R::linux_jvm_unlock_experimental, optional),
                      field("linux_lwjgl_openal_libname", &R::linux_lwjgl_openal_libname, optional),
                      field("linux_openal_lib_path", &R::linux_openal_lib_path, optional),
                      field("download_proxy_url", &R::download_proxy_url, optional),
                      field("show_friends_chat_tab", &R::show_friends_chat_tab, optional),
                      field("pellisar_api_base_url", &R::pellisar_api_base_url, optional),
                      field("chat_profile_mc_server", &R::chat_profile_mc_server, optional),
                      field("ingame_overlay_enabled", &R::ingame_overlay_enabled, optional),
                      field("ingame_overlay_hotkey", &R::ingame_overlay_hotkey, optional)};
  }
};

}  // namespace config

template <>
struct base::JsonCodec<config::PackSource> {
  static base::Result<config::PackSource> read(const base::Json& value, const base::ReadContext& context);
  static base::Json write(const config::PackSource& source);
  static base::OrderedJson write_ordered(const config::PackSource& source);
};
