#include "core/game/launch/launch.hpp"

#include <cstdio>

#include <fmt/format.h>

#include "base/files.hpp"
#include "base/paths.hpp"
#include "base/text.hpp"
#include "config/data_root.hpp"
#include "config/record_files.hpp"
#include "config/settings.hpp"
#include "core/auth/refresh.hpp"
#include "core/authlib_injector/agent.hpp"
#include "core/game/install/assets.hpp"
#include "core/game/install/forge.hpp"
#include "core/game/install/libraries.hpp"
#include "core/game/launch/command_line.hpp"
#include "core/game/launch/presence.hpp"
#include "core/game/launch/sessions.hpp"
#include "core/instance/folders.hpp"
#include "core/instance/removal.hpp"
#include "core/instance/worlds.hpp"
#include "core/java/runtimes.hpp"
#include "core/updater/version.hpp"
#include "platform/child.hpp"
#include "platform/system.hpp"

namespace core::game::launch {

namespace {

constexpr std::uint32_t smallest_instance_memory_mb = 512;
constexpr std::uint32_t default_java_major = 8;

base::Result<config::InstanceConfig> instance_record(const fs::path& folder) {
  auto record = TRY(base::load_record_file<config::InstanceConfig>(folder / "instance.json"));
  if (!record) return base::fail(base::Error::custom("Сборка не найдена"));
  return *record;
}

// Microsoft and Ely.by sessions come from the accounts file, which may hold a fresher token than the
// page sent.
base::Result<Player> player_for(const LaunchRequest& request) {
  Player player{request.username, request.uuid, request.token, "mojang"};
  if (request.account_type == "offline") return player;
  if (request.account_type == "microsoft") player.user_type = "msa";
  if (!base::path_exists(config::profiles_path())) return base::fail(base::Error::custom("Профили не найдены"));
  const auto profiles = TRY(config::load_profiles_file());
  for (const auto& account : profiles.accounts)
    if (account.uuid == request.uuid && !account.token.empty()) player.access_token = account.token;
  return player;
}

base::Result<fs::path> java_for(base::Events& events, const config::InstanceConfig& instance,
                                const config::LauncherSettings& settings, const VersionInfo& version) {
  if (instance.settings) {
    const auto own = base::trim(instance.settings->custom_java_path);
    if (!own.empty()) return base::to_path(own);
  }
  if (const auto chosen = base::trim(settings.custom_java_path); !chosen.empty()) return base::to_path(chosen);
  const auto major = version.javaVersion ? version.javaVersion->majorVersion : default_java_major;
  return base::to_path(TRY(java::ensure_java_runtime(events, major)));
}

bool instance_overrides(const config::InstanceConfig& instance) {
  return instance.settings && instance.settings->override_global;
}

std::uint32_t memory_mb(const config::InstanceConfig& instance, const config::LauncherSettings& settings) {
  if (instance_overrides(instance) && instance.settings->ram_mb >= smallest_instance_memory_mb)
    return instance.settings->ram_mb;
  return settings.ram_mb;
}

std::string user_jvm_text(const config::InstanceConfig& instance, const config::LauncherSettings& settings) {
  return instance_overrides(instance) ? instance.settings->jvm_args : settings.jvm_args;
}

// The system's arch as rules name it.
std::string rule_arch() {
  if constexpr (sizeof(void*) == 4) return "x86";
  return "x86_64";
}

// NVIDIA's offload switches: set when the player asks for the discrete adapter, else removed, since
// inherited ones break some loaders on integrated graphics.
std::vector<platform::EnvironmentChange> graphics_environment(const config::InstanceConfig& instance) {
  if (platform::system_name() != "linux") return {};
  const bool discrete = instance.settings && instance.settings->use_discrete_gpu;
  const auto value = [&](const char* text) { return discrete ? std::optional<std::string>(text) : std::nullopt; };
  return {{"__NV_PRIME_RENDER_OFFLOAD", value("1")}, {"__GLX_VENDOR_LIBRARY_NAME", value("nvidia")}};
}

Folders folders_for(const fs::path& instance_folder, const std::vector<ChainLink>& chain, std::string_view version_id) {
  const auto root = config::data_root_dir();
  const auto& requested = chain.front().record;
  const std::string jar_id = requested.inheritsFrom.value_or(std::string(version_id));
  const auto versions = root / "versions";
  return {.game = instance_folder,
          .libraries = libraries_folder(),
          .assets = root / "assets",
          .natives = versions / base::to_path(version_id) / "natives",
          .client_jar = versions / base::to_path(jar_id) / base::to_path(jar_id + ".jar"),
          .version = versions / base::to_path(version_id)};
}

}  // namespace

base::Result<std::string> launch_game(base::Events& events, const LaunchRequest& request) {
  const auto settings = TRY(config::load_launcher_settings());
  if (settings.token_refresh_on_instance_launch) (void)auth::refresh_all_microsoft_sessions(events);
  // Remembering the world is for the pages' next visit; the game starts whether or not it is kept.
  if (request.world_name)
    if (auto recorded = update_last_world(request.instance_id, *request.world_name); !recorded)
      std::fprintf(stderr, "[WARN] Последний мир не записан: %s\n", recorded.error().display().c_str());
  auto reservation = TRY(reserve_session(request.instance_id));

  const auto folder = instance_folder(request.instance_id);
  if (!folder) return base::fail(base::Error::custom("Сборка не найдена"));
  const auto instance = TRY(instance_record(*folder));
  std::vector<std::string> notes;
  // The record stays as it was, and the game can still start from it.
  if (auto merged = apply_forge_installer_profile(request.version_id); !merged)
    notes.push_back("[Pellisar] Forge: профиль установщика не применён — " + merged.error().display());
  const auto chain = TRY(read_version_chain(request.version_id));
  if (chain.empty())
    return base::fail(base::Error::custom(fmt::format("Версия {} не установлена", request.version_id)));

  CommandLineInput input;
  input.chain = chain;
  input.folders = folders_for(*folder, chain, request.version_id);
  input.folders.game_assets = TRY(lay_out_assets_by_name(chain, *folder)).value_or(input.folders.assets);
  input.host = {std::string(platform::system_name()), rule_arch(), platform::class_path_separator()};
  input.player = TRY(player_for(request));
  input.memory_mb = memory_mb(instance, settings);
  input.user_jvm_arguments = split_arguments(user_jvm_text(instance, settings));
  input.server = request.server;
  if (request.account_type == "elyby")
    input.agent = AuthlibAgent{TRY(authlib_injector::ensure_agent()), authlib_injector::elyby_server()};
  input.linux_switches.unlock_experimental = settings.linux_jvm_unlock_experimental;
  if (settings.linux_lwjgl_openal_libname) input.linux_switches.openal_library = settings.linux_openal_lib_path;
  input.launcher_version = std::string(current_launcher_version);
  const auto java = TRY(java_for(events, instance, settings, chain.front().record));

  const auto logs = *folder / "logs";
  TRY_VOID(base::create_folders(logs));
  auto child = TRY(platform::start_child(java, build_command_line(input),
                                         {.working_folder = *folder, .environment = graphics_environment(instance)}));
  TRY_VOID(run_session(events, std::move(reservation), child,
                       {.access_token = input.player.access_token,
                        .log_file = base::to_text(logs / "pellisar-game.log"),
                        .launch_notes = std::move(notes)}));
  if (settings.discord_rich_presence) show_presence(instance.name, std::chrono::system_clock::now());
  return std::string("Игра запущена");
}

void stop_games_of_deleted_instances() {
  static const auto hook = on_before_instance_delete([](std::string_view id) { stop_session(id); });
}

}  // namespace core::game::launch
