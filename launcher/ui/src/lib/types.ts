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
  settings?: InstanceSettings | null;
  playtime?: number;
}

export interface NewsItem {
  id: string;
  title: string;
  body: string;
  image: string | null;
  date: string;
  tag: string | null;
  pinned: boolean | null;
}

/** A remembered server as `load_servers` lists it. */
export interface ServerEntry {
  ip: string;
  name: string;
  icon?: string | null;
  last_played: number;
  playtime_hours?: number;
  last_instance_id?: string | null;
  last_instance_name?: string | null;
  source?: string;
}

export interface ServerStatus {
  online?: boolean;
  players?: { online?: number; max?: number };
  motd?: { clean?: string[] | string; html?: string[] | string };
  icon?: string | null;
}

/** One hit of a platform search; hits of the combined search also say where they came from. */
export interface SearchHit {
  project_id: string;
  title?: string;
  description?: string;
  author?: string;
  icon_url?: string;
  project_type?: string;
  slug?: string;
  source?: 'modrinth' | 'curseforge';
  modrinth_id?: string;
  curseforge_id?: string;
  id?: string;
}

export interface SearchAnswer {
  hits?: SearchHit[];
  total_hits?: number;
  error?: string;
}

export interface SearchRequest {
  query: string;
  projectType: string;
  gameVersion: string;
  loader: string;
  categories: string[];
  page: number;
  sort: string;
  sortDesc: boolean;
}

/** A project record of either platform, as far as the pages read it. */
export interface ProjectRecord {
  id?: string;
  project_id?: string;
  title?: string;
  author?: string;
  description?: string;
  summary?: string;
  body?: string;
  icon_url?: string;
  project_type?: string;
  gallery?: unknown[];
  screenshots?: unknown[];
  _source?: string;
}

export interface VersionFile {
  url?: string | null;
  filename?: string;
  primary?: boolean;
}

export interface ProjectVersion {
  id?: string | number;
  date_published?: string;
  name?: string;
  version_number?: string;
  game_versions?: string[];
  loaders?: string[];
  files?: VersionFile[];
  _source?: 'modrinth' | 'curseforge';
}

export interface Dependency {
  title?: string;
  project_id?: string;
  mod_id?: string | number;
  relation_type?: string | number;
}

export interface VersionDetails {
  _source?: string;
  name?: string;
  display_name?: string;
  changelog?: string;
  changelog_html?: string;
  required_dependencies?: Dependency[];
  optional_dependencies?: Dependency[];
  other_dependencies?: Dependency[];
}

export interface InstanceSettings {
  override_global: boolean;
  ram_mb: number;
  jvm_args: string;
  use_discrete_gpu?: boolean;
  custom_java_path?: string;
}

/** One file of an instance's content folder, with what the platforms told about it. */
export interface ContentRow {
  filename: string;
  clean_name: string;
  enabled: boolean;
  hash: string;
  title: string;
  icon_url: string;
  version_name: string;
  project_id: string;
  version_id: string;
}

export interface MrpackInstall {
  url: string;
  name: string;
  modrinthProjectId: string | null;
  modrinthVersionId: string | null;
  curseforgeProjectId: string | null;
  curseforgeFileId: string | null;
}

export type ContentFolder = 'mods' | 'resourcepacks' | 'shaderpacks';

/** A Modrinth version as the update check answers it; only what the pages use. */
export interface ModVersion {
  id: string;
  files?: { filename: string; url: string; primary?: boolean }[];
}

export interface PackSourceInfo {
  source: 'modrinth' | 'curseforge' | 'custom';
  project_id?: string | null;
  version_id?: string | null;
  version_name?: string | null;
  pack_url?: string | null;
  icon_url?: string | null;
}

/** What the pack's source says about a newer version of an instance's modpack. */
export interface ModpackUpdateCheck {
  has_update: boolean;
  latest_version?: string | null;
  latest_version_id?: string | null;
  update_url?: string | null;
  reason?: string | null;
}

/** A version of a modpack project, Modrinth's or CurseForge's, as choosing one reads it. */
export type PackVersion = ProjectVersion;

export interface JavaRuntime {
  path: string;
  major: number;
  label: string;
}

export interface ContentCounts {
  mods: number;
  resourcepacks: number;
  shaderpacks: number;
}
