// The launcher's commands: argument keys as the page sends them, and the answer on success.
// A command that is not listed here is still callable through the untyped form of `invoke`.

import type { FolderEntry, LauncherSettings } from './types';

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
}

export type CommandName = keyof Commands;
