// The launcher's commands: argument keys as the page sends them, and the answer on success.
// A command that is not listed here is still callable through the untyped form of `invoke`.

import type {
  AccountInfo,
  ContentCounts,
  ContentFolder,
  ContentRow,
  DeviceCode,
  FolderEntry,
  InstanceConfig,
  InstanceSettings,
  JavaRuntime,
  LastWorldEntry,
  LauncherSettings,
  ModVersion,
  ModpackUpdateCheck,
  MrpackInstall,
  NewsItem,
  PackSourceInfo,
  Profiles,
  ProjectRecord,
  ProjectVersion,
  SearchAnswer,
  SearchRequest,
  ServerEntry,
  ServerStatus,
  VersionDetails,
} from './types';

type None = Record<string, never>;

export interface Commands {
  get_data_dir: { args: None; result: string };
  get_default_data_dir_path: { args: None; result: string };
  get_data_root_override_path_json: { args: None; result: string | null };
  apply_data_root_override: { args: { path: string }; result: null };
  clear_data_root_override: { args: None; result: null };
  list_data_subdir_entries: { args: { relPath: string }; result: FolderEntry[] };

  load_settings: { args: None; result: LauncherSettings };
  save_settings: { args: { settings: LauncherSettings; clearCurseforgeKey?: boolean }; result: null };

  get_backgrounds: { args: None; result: string[] };
  copy_background: { args: { sourcePath: string }; result: string };
  delete_background: { args: { path: string }; result: null };
  pick_image_file: { args: None; result: string | null };
  pick_data_root_folder: { args: None; result: string | null };

  window_drag: { args: None; result: null };
  window_minimize: { args: None; result: null };
  window_maximize: { args: None; result: null };
  window_close: { args: None; result: null };
  window_is_maximized: { args: None; result: boolean };
  get_system_ram: { args: None; result: number };
  runtime_os: { args: None; result: string };

  load_profiles: { args: None; result: Profiles };
  save_profiles: { args: { profiles: Profiles }; result: null };
  login_offline: { args: { username: string }; result: AccountInfo };
  login_elyby: { args: { email: string; password: string }; result: AccountInfo };
  ms_init_device_code: { args: None; result: DeviceCode };
  ms_login_poll: { args: { deviceCode: string; interval: number }; result: AccountInfo };
  ms_oauth_prepare_interactive: { args: None; result: string };
  ms_oauth_try_take_account: {
    args: None;
    result: null | { ok: true; account: AccountInfo } | { ok: false; error: string };
  };
  refresh_microsoft_sessions_startup: { args: None; result: null };
  add_launcher_active_ms: { args: { deltaMs: number }; result: null };
  resolve_skin_texture_by_username: { args: { username: string }; result: { url: string } | null };
  resolve_session_skin: {
    args: { uuid: string; accountType: string; username: string };
    result: { url: string } | null;
  };
  /** A texture of a known skin host, kept by the back end: the path to show through the asset origin. */
  fetch_texture: { args: { url: string }; result: string };
  upload_skin_mojang_for_account: { args: { accountId: string; pngBase64: string; slim: boolean }; result: null };
  upload_skin_from_remote_username_for_account: {
    args: { accountId: string; username: string; slim: boolean };
    result: null;
  };
  open_launcher_data_folder: { args: None; result: null };
  download_and_apply_update: { args: None; result: null };

  get_instances: { args: None; result: InstanceConfig[] };
  create_instance: {
    args: { name: string; gameVersion: string; loader: string; loaderVersion: string; icon: string | null };
    result: string;
  };
  delete_instance: { args: { id: string }; result: null };
  rename_instance: { args: { id: string; newName: string }; result: null };
  list_worlds: { args: { instanceId: string }; result: string[] };
  open_folder: { args: { id: string }; result: null };

  fetch_launcher_news: { args: None; result: NewsItem[] };
  load_servers: { args: { instanceId: string | null }; result: ServerEntry[] };
  ping_server: { args: { ip: string }; result: ServerStatus };
  add_recent_server: { args: { ip: string; name: string; instanceId: string | null }; result: null };
  import_servers_from_dat: { args: { instanceId: string | null }; result: number };
  get_last_world: { args: { instanceId: string | null }; result: LastWorldEntry | null };

  search_modrinth: { args: SearchRequest; result: SearchAnswer };
  search_curseforge: { args: SearchRequest; result: SearchAnswer };
  search_hybrid: { args: SearchRequest; result: SearchAnswer };
  get_modrinth_project: { args: { id: string }; result: ProjectRecord };
  get_curseforge_project: { args: { id: string }; result: ProjectRecord };
  get_modrinth_versions: { args: { id: string }; result: ProjectVersion[] };
  get_curseforge_versions: { args: { id: string }; result: ProjectVersion[] };
  get_hybrid_versions: { args: { modrinthId: string | null; curseforgeId: string | null }; result: ProjectVersion[] };
  get_modrinth_version_details: { args: { versionId: string }; result: VersionDetails };
  get_curseforge_file_details: { args: { modId: string; fileId: string }; result: VersionDetails };
  save_instance_settings: { args: { id: string; settings: InstanceSettings }; result: null };
  update_instance_core: {
    args: { id: string; gameVersion: string; loader: string; loaderVersion: string };
    result: null;
  };
  repair_core: { args: { id: string }; result: string };
  unlink_modpack: { args: { id: string }; result: null };
  list_instance_folders: { args: { id: string }; result: string[] };
  backup_instance_zip: { args: { instanceId: string }; result: string };

  get_installed_content: {
    args: { instanceId: string; folder: ContentFolder; includeFileHashes: boolean };
    result: ContentRow[];
  };
  toggle_mod: { args: { instanceId: string; filename: string; enable: boolean; folder: ContentFolder }; result: null };
  delete_mod: { args: { instanceId: string; filename: string; folder: ContentFolder }; result: null };
  check_mod_updates: {
    args: { hashes: string[]; loader: string; gameVersion: string };
    result: Record<string, ModVersion>;
  };
  install_mod_with_dependencies: {
    args: { instanceId: string; versionId: string; gameVersion: string; loader: string };
    result: null;
  };
  install_modrinth_file: {
    args: { instanceId: string; url: string; filename: string; projectType: string };
    result: null;
  };
  install_curseforge_mod_file: {
    args: {
      instanceId: string;
      curseforgeProjectId: string;
      curseforgeFileId: string;
      filename: string | null;
      projectType: string;
    };
    result: null;
  };
  install_datapack: { args: { instanceId: string; worldName: string; url: string; filename: string }; result: string };
  install_mrpack_from_url: { args: MrpackInstall; result: unknown };
  download_mod_to_user_folder: {
    args: {
      downloadUrl: string | null;
      modrinthVersionId: string | null;
      curseforgeProjectId: string | null;
      curseforgeFileId: string | null;
      filenameHint: string | null;
    };
    result: string;
  };
  load_custom_packs_config: { args: None; result: unknown };
  get_custom_packs: { args: None; result: unknown };
  fetch_custom_packs: { args: { url: string }; result: unknown };
  refresh_mod_metadata: { args: { instanceId: string }; result: unknown };
  get_instance_content_counts: { args: { instanceId: string }; result: ContentCounts };
  install_dropped_content_file: {
    args: { instanceId: string; sourcePath: string; folder: ContentFolder };
    result: null;
  };

  fetch_vanilla_versions: { args: None; result: { versions: { id: string }[] } };
  get_loader_versions: { args: { loader: string; includeSnapshots?: boolean }; result: string[] };
  get_specific_loader_versions: { args: { loader: string; gameVersion: string }; result: string[] };
  list_detected_java_runtimes: { args: None; result: JavaRuntime[] };
  download_java_major: { args: { major: number }; result: unknown };

  get_pack_source_info: { args: { instanceId: string }; result: PackSourceInfo | null };
  check_modpack_update: { args: { instanceId: string }; result: ModpackUpdateCheck };
  update_modpack: {
    args: { instanceId: string; updateUrl: string; newPackVersionRef: string | null };
    result: string;
  };
  export_instance: { args: { id: string; selectedFolders: string[] }; result: string };
  export_mrpack: { args: { id: string; selectedFolders: string[] }; result: string };
  export_velkpack: { args: { id: string; selectedFolders: string[] }; result: string };
  import_instance: { args: None; result: { message: string; instance_id: string } };
  get_chat_token: { args: None; result: string };
  set_chat_token: { args: { token: string }; result: null };
  delete_chat_token: { args: None; result: null };
}

export type CommandName = keyof Commands;
