// The installer's commands and events, typed. They go through the launcher's bridge, the one client
// of a back end that both programs' pages share.

import { invoke, listen, type Unlisten } from '../../../launcher/ui/src/lib/bridge';

export type Mode = 'install' | 'uninstall';

export interface DiskSpaceInfo {
  available_gb: number;
  required_gb: number;
  enough: boolean;
}

export interface InstallProgress {
  percent: number;
  status: string;
}

export const installer = {
  mode: () => invoke<Mode>('get_mode'),
  defaultPath: () => invoke<string>('get_default_path'),
  validatePath: (path: string) => invoke<boolean>('validate_path', { path }),
  checkDiskSpace: (installPath: string) => invoke<DiskSpaceInfo>('check_disk_space', { installPath }),
  chooseFolder: () =>
    invoke<string | string[] | null>('plugin:dialog|open', {
      options: { directory: true, multiple: false, title: 'Выберите папку для установки' },
    }),
  runInstall: (installPath: string) => invoke<null>('run_install', { installPath }),
  runUninstall: () => invoke<null>('run_uninstall'),
  launchApp: (installPath: string) => invoke<null>('launch_app', { installPath }),
  exitApp: () => invoke<null>('exit_app'),
  dragWindow: () => invoke<null>('drag_window'),
  minimizeWindow: () => invoke<null>('minimize_window'),
  closeWindow: () => invoke<null>('close_window'),
};

export interface RunListeners {
  progress: (progress: InstallProgress) => void;
  error: (text: string) => void;
}

/** Hears both events of a run; resolves once both listen, so that a run started after misses nothing. */
export async function listenToRun(listeners: RunListeners): Promise<Unlisten> {
  const stopProgress = await listen<'install-progress'>('install-progress', (event) =>
    listeners.progress(event.payload as InstallProgress),
  );
  const stopError = await listen<'install-error'>('install-error', (event) => listeners.error(String(event.payload)));
  return () => {
    stopProgress();
    stopError();
  };
}
