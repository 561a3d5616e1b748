// The settings page's state: its copy of the settings, the backgrounds and the launcher update.

import { invoke } from '../lib/bridge';
import { applyTheme, autoThemeId, defaultThemeId } from '../lib/themes/themes';
import { showToast, toastError } from '../lib/toast';
import type { LauncherSettings } from '../lib/types';
import { saveOwnFields, storeLook, type SettingsKey } from './storedSettings';

export interface LauncherUpdate {
  available: boolean;
  current: string;
  latest?: string;
  changelog?: string | null;
}

/** What the page shows until the stored record arrives. */
export const initialGameSettings = {
  ram_mb: 4096,
  jvm_args: '-XX:+UseG1GC -XX:+UnlockExperimentalVMOptions',
  wrapper: '',
  custom_java_path: '',
  show_news: true,
  download_dependencies: true,
  theme: defaultThemeId,
  background: '',
  discord_rich_presence: true,
  show_advanced_tab: false,
  linux_jvm_unlock_experimental: false,
  linux_lwjgl_openal_libname: false,
  linux_openal_lib_path: '/usr/lib/libopenal.so',
} satisfies Partial<LauncherSettings>;

export type GameSettings = typeof initialGameSettings;

const ownFields = Object.keys(initialGameSettings) as SettingsKey[];

export const ramStepMb = 512;
export const minRamMb = 1024;

export class SettingsPageState {
  settings = $state<GameSettings>({ ...initialGameSettings });
  maxRamMb = $state(8192);
  backgrounds = $state<string[]>([]);
  runtimeOs = $state('');
  update = $state<LauncherUpdate | null>(null);
  checking = $state(false);
  downloading = $state(false);

  get theme(): string {
    return this.settings.theme || defaultThemeId;
  }

  /** Each answer fills its own part; none waits for another. */
  load(): Promise<unknown> {
    return Promise.all([
      invoke('load_settings')
        .then((stored) => (this.settings = pick(stored)))
        .catch(() => null),
      invoke('runtime_os')
        .then((os) => (this.runtimeOs = os))
        .catch(() => null),
      invoke('get_system_ram')
        .then((megabytes) => {
          if (megabytes > minRamMb) this.maxRamMb = megabytes;
        })
        .catch((error: unknown) => console.error('get_system_ram:', error)),
      invoke('get_backgrounds')
        .then((paths) => (this.backgrounds = unique(paths ?? [])))
        .catch(() => null),
    ]);
  }

  async checkForUpdate(): Promise<void> {
    this.checking = true;
    try {
      const answer = await invoke<LauncherUpdate | null>('check_launcher_update');
      if (answer?.available) {
        this.update = answer;
      } else {
        this.update = null;
        showToast('Вы используете последнюю версию!');
      }
    } catch (error) {
      toastError(error, 'Ошибка проверки: ');
    } finally {
      this.checking = false;
    }
  }

  /** On success the back end ends the program, so only a failure comes back. */
  async applyUpdate(): Promise<void> {
    if (this.downloading) return;
    this.downloading = true;
    showToast('Загрузка обновления...');
    try {
      await invoke('download_and_apply_update');
    } catch (error) {
      toastError(error);
      this.downloading = false;
    }
  }

  /** A theme card: shown and stored at once. */
  async chooseTheme(theme: string): Promise<void> {
    if (theme === autoThemeId && !this.settings.background) {
      showToast('Сначала выберите фоновое изображение');
      return;
    }
    this.settings.theme = theme;
    await this.showAndStoreLook();
  }

  /** A background tile, or '' for none: the theme is applied again over it, and both are stored. */
  async chooseBackground(path: string): Promise<void> {
    this.settings.background = path;
    await this.showAndStoreLook();
  }

  async addBackground(): Promise<void> {
    try {
      const picked = await invoke('pick_image_file');
      if (picked === null) return;
      const copied = await invoke('copy_background', { sourcePath: picked });
      this.backgrounds = unique([...this.backgrounds, copied]);
      await this.chooseBackground(copied);
    } catch (error) {
      toastError(error);
    }
  }

  async deleteBackground(path: string): Promise<void> {
    try {
      await invoke('delete_background', { path });
    } catch {
      return;
    }
    this.backgrounds = this.backgrounds.filter((known) => known !== path);
    if (this.settings.background === path) await this.chooseBackground('');
  }

  async save(): Promise<void> {
    try {
      const stored = await saveOwnFields(this.settings, ownFields);
      this.settings = pick(stored);
      await applyTheme(this.theme, this.settings.background);
      showToast('Настройки сохранены!');
    } catch (error) {
      toastError(error);
    }
  }

  private async showAndStoreLook(): Promise<void> {
    await applyTheme(this.theme, this.settings.background);
    await storeLook(this.settings.theme, this.settings.background);
  }
}

function pick(stored: LauncherSettings): GameSettings {
  const copy: Record<string, unknown> = { ...initialGameSettings };
  for (const key of ownFields) if (stored[key] !== undefined && stored[key] !== null) copy[key] = stored[key];
  return copy as GameSettings;
}

function unique(paths: string[]): string[] {
  return [...new Set(paths)];
}
