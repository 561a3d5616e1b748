// The installer's page state: which screen shows, the mode, and the folder the screens share.

import { installer, type DiskSpaceInfo, type Mode } from './commands';

export type Screen = 'welcome' | 'path' | 'progress' | 'finish' | 'uninstall';

export class InstallerState {
  screen = $state<Screen>('welcome');
  mode = $state<Mode>('install');
  installPath = $state('');

  /** The last answers for the path on screen; an answer for a path typed over since is dropped. */
  disk = $state<DiskSpaceInfo | null>(null);
  pathValid = $state(true);

  canInstall = $derived(this.pathValid && this.installPath !== '' && (this.disk === null || this.disk.enough));

  async start(): Promise<void> {
    const [mode, path] = await Promise.allSettled([installer.mode(), installer.defaultPath()]);
    if (mode.status === 'fulfilled' && mode.value === 'uninstall') {
      this.mode = 'uninstall';
      this.screen = 'uninstall';
    }
    // A folder the user typed before the default arrived wins.
    if (path.status === 'fulfilled' && this.installPath === '') this.setPath(path.value);
  }

  setPath(path: string): void {
    this.installPath = path;
    void this.check(path);
  }

  async check(path: string): Promise<void> {
    const [disk, valid] = await Promise.allSettled([installer.checkDiskSpace(path), installer.validatePath(path)]);
    if (path !== this.installPath) return;
    if (disk.status === 'fulfilled') this.disk = disk.value;
    if (valid.status === 'fulfilled') this.pathValid = valid.value;
  }
}
