// The launcher's commands: argument keys as the page sends them, and the answer on success.
// A command that is not listed here is still callable through the untyped form of `invoke`.

import type { AccountInfo, DeviceCode, FolderEntry, InstanceConfig, LauncherSettings, Profiles } from './types';

type None = Record<string, never>;

export interface Commands {
  get_data_dir: { args: None; result: string };
  get_default_data_dir_path: { args: None; result: string };
  get_data_root_override_path_json: { args: None; result: string | null };
  apply_data_root_override: { args: { path: string }; result: null };
  clear_data_root_override: { args: None; result: null };
  list_data_subdir_entries: { args: { relPath: string }; result: FolderEntry[] };

  load_settings: { args: None; result: LauncherSettings };
  save_settings: { args: { settings: LauncherSettings }; result: null };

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

  get_instances: { args: None; result: InstanceConfig[] };
  create_instance: {
    args: { name: string; gameVersion: string; loader: string; loaderVersion: string; icon: string | null };
    result: string;
  };
  delete_instance: { args: { id: string }; result: null };
  rename_instance: { args: { id: string; newName: string }; result: null };
  list_worlds: { args: { instanceId: string }; result: string[] };
  open_folder: { args: { id: string }; result: null };

  get_chat_token: { args: None; result: string };
  set_chat_token: { args: { token: string }; result: null };
  delete_chat_token: { args: None; result: null };
  chat_services: { args: None; result: { server_status: string; call_stun_servers: string[] } };
}

export type CommandName = keyof Commands;
