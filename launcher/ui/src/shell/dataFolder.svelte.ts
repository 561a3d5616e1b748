// The data folder as the settings show it: where it is, opening it, choosing another.

import { invoke } from '../lib/bridge';
import { showToast, toastError } from '../lib/toast';

export class DataFolder {
  path = $state<string | null>(null);
  busy = $state(false);

  async load(): Promise<void> {
    try {
      this.path = await invoke('get_data_dir');
    } catch (error) {
      toastError(error);
    }
  }

  async open(): Promise<void> {
    if (!this.path) return;
    try {
      // The opener may open only what the window's scope holds; the back end opens its own folder.
      await invoke('open_launcher_data_folder');
    } catch (error) {
      toastError(error);
    }
  }

  async change(): Promise<void> {
    if (this.busy) return;
    this.busy = true;
    try {
      const chosen = await invoke('pick_data_root_folder');
      if (chosen === null) return;
      await invoke('apply_data_root_override', { path: chosen });
      await this.load();
      showToast('Папка данных изменена');
    } catch (error) {
      toastError(error);
    } finally {
      this.busy = false;
    }
  }
}
