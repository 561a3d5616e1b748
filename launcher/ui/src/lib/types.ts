// Records the back end sends and receives, in their JSON form (keys as the back end writes them).

export interface RecentServer {
  ip: string;
  name: string;
  last_played: number;
  playtime_hours?: number;
  last_instance_id?: string | null;
  last_instance_name?: string | null;
}

export interface LastWorldEntry {
  instance_id: string;
  instance_name: string;
  world_name: string;
  last_played: number;
}

export interface LauncherSettings {
  ram_mb: number;
  jvm_args: string;
  wrapper: string;
  close_on_launch: boolean;
  custom_java_path: string;
  recent_servers: RecentServer[];
  last_world: LastWorldEntry | null;
  theme: string;
  background: string;
  download_dependencies: boolean;
  hybrid_provider_enabled: boolean;
  internal_file_browser: boolean;
  show_news: boolean;
  mod_provider: string;
  curseforge_api_key: string;
  custom_themes: unknown[];
  discord_rich_presence: boolean;
  show_advanced_tab: boolean;
  token_refresh_active_hours: number;
  token_refresh_on_instance_launch: boolean;
  launcher_active_ms_accumulated: number;
  java_download_provider: string;
  yggdrasil_client_token: string;
  java_major_default_subdir: Record<string, string>;
  reduce_motion: boolean;
  linux_jvm_unlock_experimental: boolean;
  linux_lwjgl_openal_libname: boolean;
  linux_openal_lib_path: string;
  download_proxy_url: string;
  show_friends_chat_tab: boolean;
  pellisar_api_base_url: string;
  chat_profile_mc_server: boolean;
  ingame_overlay_enabled: boolean;
  ingame_overlay_hotkey: string;
}

export interface FolderEntry {
  name: string;
  is_dir: boolean;
  size: number;
}

export interface DownloadProgress {
  task_name: string;
  downloaded: number;
  total: number;
  instance_id?: string;
  silent?: boolean;
}

export interface AccountInfo {
  id: string;
  username: string;
  uuid: string;
  token: string;
  acc_type?: string;
  active_skin_id?: string | null;
  ms_refresh_token?: string | null;
}

export interface SkinPreset {
  id: string;
  name: string;
  skin_type?: string;
  skin_data?: string;
  username?: string;
  model?: string;
  cape_url?: string;
  cape_type?: string;
}

export interface Profiles {
  accounts: AccountInfo[];
  active_account_id: string;
  skin_presets?: SkinPreset[];
}

export interface DeviceCode {
  user_code: string;
  device_code: string;
  verification_uri: string;
  interval: number;
}

export interface InstanceConfig {
  id: string;
  name: string;
  game_version: string;
  loader: string;
  loader_version?: string;
  icon?: string | null;
  playtime?: number;
}
