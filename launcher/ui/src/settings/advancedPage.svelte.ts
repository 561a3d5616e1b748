// The advanced page's state: its copy of the settings, the Java builds, the data folder and the
// recording of the overlay hotkey.

import { invoke } from '../lib/bridge';
import { applyTheme, defaultThemeId } from '../lib/themes/themes';
import { showToast, toastError } from '../lib/toast';
import type { LauncherSettings } from '../lib/types';
import { registerOverlayHotkey } from '../overlay/hotkey';
import { hotkeyFromKeyEvent } from './hotkey';
import { saveOwnFields, type SettingsKey } from './storedSettings';

export const defaultWebServiceUrl = 'https://pellisar.example';

export const initialAdvancedSettings = {
  token_refresh_active_hours: 22 as number | null,
  token_refresh_on_instance_launch: false,
  java_download_provider: 'adoptium',
  java_major_default_subdir: {} as Record<string, string>,
  reduce_motion: false,
  hybrid_provider_enabled: false,
  internal_file_browser: false,
  curseforge_api_key: '',
  download_proxy_url: '',
  show_friends_chat_tab: false,
  chat_profile_mc_server: false,
  ingame_overlay_enabled: false,
  ingame_overlay_hotkey: 'Alt+Backquote',
  pellisar_api_base_url: defaultWebServiceUrl,
};

export type AdvancedSettings = typeof initialAdvancedSettings;

// The Java defaults are stored by their own command the moment they are chosen, so the save leaves
// them to the back end rather than writing back the page's possibly older copy.
const ownFields = (Object.keys(initialAdvancedSettings) as SettingsKey[]).filter(
  (key) => key !== 'java_major_default_subdir',
);

export const javaProviders = [
  { id: 'adoptium', label: 'Eclipse Temurin' },
  { id: 'zulu', label: 'Azul Zulu' },
  { id: 'microsoft', label: 'Microsoft (fallback Temurin)' },
] as const;

export const javaMajors = [8, 11, 17, 21, 22, 25] as const;

export interface JavaBuildOption {
  id: string;
  label: string;
  download_url: string;
  archive_name: string;
  sha256?: string;
}

export class AdvancedPageState {
  settings = $state<AdvancedSettings>({ ...initialAdvancedSettings });
  dataDir = $state('');
  defaultDataDir = $state('');
  dataRootOverride = $state<string | null>(null);
  javaMajor = $state(17);
  builds = $state<JavaBuildOption[]>([]);
  selectedBuild = $state<JavaBuildOption | null>(null);
  listing = $state(false);
  downloadingBuild = $state(false);
  recordingHotkey = $state(false);
  // The key as loaded: emptying a key that was shown clears it, while a key that could not be read
  // came as empty and stays stored.
  #loadedKey = '';

  /** One after the other; a failure leaves the rest empty. */
  async load(): Promise<void> {
    try {
      this.#show(await invoke('load_settings'));
      this.dataDir = await invoke('get_data_dir');
      this.defaultDataDir = await invoke('get_default_data_dir_path');
      this.dataRootOverride = await invoke('get_data_root_override_path_json');
    } catch (error) {
      console.error('Advanced settings:', error);
    }
  }

  get javaDefault(): string | undefined {
    return this.settings.java_major_default_subdir[String(this.javaMajor)];
  }

  chooseMajor(major: number): void {
    this.javaMajor = major;
    this.builds = [];
    this.selectedBuild = null;
  }

  async listBuilds(): Promise<void> {
    this.listing = true;
    this.builds = [];
    this.selectedBuild = null;
    try {
      const builds = await invoke<JavaBuildOption[] | null>('list_java_build_options', {
        provider: this.settings.java_download_provider || 'adoptium',
        major: this.javaMajor,
      });
      this.builds = builds ?? [];
      if (this.builds.length === 0) showToast('Список сборок пуст (попробуйте другого поставщика или версию)');
    } catch (error) {
      toastError(error, 'Список JRE: ');
    } finally {
      this.listing = false;
    }
  }

  async downloadBuild(): Promise<void> {
    const build = this.selectedBuild;
    if (!build) {
      showToast('Выберите сборку в списке');
      return;
    }
    this.downloadingBuild = true;
    try {
      await invoke('download_java_build', {
        buildId: build.id,
        downloadUrl: build.download_url,
        archiveName: build.archive_name,
        sha256: build.sha256 ?? null,
      });
      showToast('JRE скачана в каталог java/runtimes/');
    } catch (error) {
      toastError(error, 'Скачивание: ');
    } finally {
      this.downloadingBuild = false;
    }
  }

  async makeDefault(): Promise<void> {
    const build = this.selectedBuild;
    if (!build) {
      showToast('Выберите сборку');
      return;
    }
    const major = this.javaMajor;
    const path = `runtimes/${build.id}`;
    try {
      await invoke('set_java_default_for_major', { major, runtimeSubdirRel: path });
      this.settings.java_major_default_subdir = { ...this.settings.java_major_default_subdir, [major]: path };
      showToast(`По умолчанию для Java ${major}: ${path}`);
    } catch (error) {
      toastError(error);
    }
  }

  async clearDefault(): Promise<void> {
    const major = this.javaMajor;
    try {
      await invoke('set_java_default_for_major', { major, runtimeSubdirRel: null });
      const { [String(major)]: _, ...rest } = this.settings.java_major_default_subdir;
      this.settings.java_major_default_subdir = rest;
      showToast(`Сброшен дефолт для Java ${major}`);
    } catch (error) {
      toastError(error);
    }
  }

  /** The host's opener may open only what its scope holds, so the back end opens its own folder. */
  async openDataFolder(): Promise<void> {
    try {
      await invoke('open_launcher_data_folder');
    } catch (error) {
      toastError(error);
    }
  }

  async chooseDataFolder(): Promise<void> {
    try {
      const path = await invoke('pick_data_root_folder');
      if (path === null) return;
      await invoke('apply_data_root_override', { path });
      this.dataRootOverride = path;
      this.dataDir = path;
      showToast('Путь сохранён. Перезапустите лаунчер.');
    } catch (error) {
      toastError(error);
    }
  }

  async clearDataFolder(): Promise<void> {
    try {
      await invoke('clear_data_root_override');
      this.dataRootOverride = null;
      this.dataDir = await invoke('get_data_dir');
      showToast('Сброшено. Перезапустите лаунчер.');
    } catch (error) {
      toastError(error);
    }
  }

  /**
   * A key press while recording; answers whether the page took it. Every press is the recorder's
   * until a combination is chosen or Escape cancels.
   */
  recordKey(event: KeyboardEvent): boolean {
    if (!this.recordingHotkey) return false;
    event.preventDefault();
    event.stopImmediatePropagation();
    if (event.code === 'Escape' || event.key === 'Escape') {
      this.recordingHotkey = false;
      showToast('Запись комбинации отменена');
      return true;
    }
    const accelerator = hotkeyFromKeyEvent(event);
    if (!accelerator) return true;
    this.settings.ingame_overlay_hotkey = accelerator;
    this.recordingHotkey = false;
    void registerOverlayHotkey(this.settings.ingame_overlay_enabled, accelerator);
    showToast(`Комбинация: ${accelerator}. Сохраните настройки, чтобы записать в файл.`);
    return true;
  }

  #show(stored: LauncherSettings): void {
    this.settings = pick(stored);
    this.#loadedKey = this.settings.curseforge_api_key;
  }

  async save(): Promise<void> {
    try {
      const clearCurseforgeKey = this.#loadedKey !== '' && this.settings.curseforge_api_key === '';
      const stored = await saveOwnFields(this.settings, ownFields, { clearCurseforgeKey });
      this.#show(stored);
      await applyTheme(stored.theme || defaultThemeId, stored.background);
      showToast('Сохранено');
    } catch (error) {
      toastError(error);
    }
  }
}

function pick(stored: LauncherSettings): AdvancedSettings {
  const copy: Record<string, unknown> = { ...initialAdvancedSettings };
  for (const key of Object.keys(initialAdvancedSettings) as SettingsKey[])
    if (stored[key] !== undefined && stored[key] !== null) copy[key] = stored[key];
  return copy as AdvancedSettings;
}
