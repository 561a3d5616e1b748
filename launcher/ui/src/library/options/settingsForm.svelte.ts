// An instance's own launch settings as the Settings tab edits them. Controls that change with every
// keystroke or slider step save once the user pauses; a change that is still waiting when another
// instance is opened, or the page is left, is saved at once, for the instance it was made for.

import { invoke } from '../../lib/bridge';
import { showToast, toastError } from '../../lib/toast';
import type { InstanceConfig, InstanceSettings } from '../../lib/types';

export const saveDelayMs = 600;

export const defaultSettings = (): InstanceSettings => ({
  override_global: false,
  ram_mb: 4096,
  jvm_args: '',
  use_discrete_gpu: false,
  custom_java_path: '',
});

export type SaveTiming = 'later' | 'now';

export class SettingsForm {
  settings = $state<InstanceSettings>(defaultSettings());
  #instanceId = '';
  #pending: { id: string; settings: InstanceSettings; timer: ReturnType<typeof setTimeout> } | null = null;

  /** @param onSaved runs after each stored change, so that lists showing the instance can reload. */
  constructor(private readonly onSaved: () => void = () => {}) {}

  /** Shows `instance`'s settings; a change still waiting for another instance is stored first. */
  open(instance: InstanceConfig): void {
    if (instance.id !== this.#instanceId) void this.flush();
    this.#instanceId = instance.id;
    // A waiting change for this very instance is newer than the record that was just read.
    if (this.#pending?.id === instance.id) return;
    this.settings = { ...defaultSettings(), ...(instance.settings ?? {}) };
  }

  change(patch: Partial<InstanceSettings>, timing: SaveTiming = 'later'): Promise<void> {
    const settings = { ...this.settings, ...patch };
    this.settings = settings;
    this.#cancel();
    const id = this.#instanceId;
    if (timing === 'now') return this.#save(id, settings);
    this.#pending = {
      id,
      settings,
      timer: setTimeout(() => {
        this.#pending = null;
        void this.#save(id, settings);
      }, saveDelayMs),
    };
    return Promise.resolve();
  }

  /** Stores a waiting change now. */
  flush(): Promise<void> {
    const pending = this.#pending;
    if (!pending) return Promise.resolve();
    this.#cancel();
    return this.#save(pending.id, pending.settings);
  }

  #cancel(): void {
    if (this.#pending) clearTimeout(this.#pending.timer);
    this.#pending = null;
  }

  async #save(id: string, settings: InstanceSettings): Promise<void> {
    try {
      await invoke('save_instance_settings', { id, settings });
      this.onSaved();
      showToast('Настройки сохранены');
    } catch (error) {
      toastError(error, 'Настройки не сохранены: ');
    }
  }
}
