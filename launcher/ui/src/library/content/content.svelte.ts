// What the Content tab shows and does for the open instance: the three content folders, the row
// actions, the update check and files dropped on the window.
//
// Answers are kept only while the instance they were asked for is still open, so that switching
// instances quickly never shows one instance's files under another's name.

import { invoke } from '../../lib/bridge';
import { errorText, showToast, toastError } from '../../lib/toast';
import type { ContentFolder, ContentRow, InstanceConfig, ModVersion } from '../../lib/types';

export const contentFolders: { id: ContentFolder; label: string }[] = [
  { id: 'mods', label: 'Моды' },
  { id: 'resourcepacks', label: 'Ресурспаки' },
  { id: 'shaderpacks', label: 'Шейдеры' },
];

export type StateFilter = 'all' | 'enabled' | 'disabled';

const emptyContent = (): Record<ContentFolder, ContentRow[]> => ({ mods: [], resourcepacks: [], shaderpacks: [] });

/** The last part of a path, whichever separator it uses. */
export const fileName = (path: string): string => path.split(/[\\/]/).pop() ?? path;

/** The folder a dropped file goes to, or null when it is no content file. */
export function dropFolder(path: string, shown: ContentFolder): ContentFolder | null {
  const name = path.toLowerCase();
  if (name.endsWith('.jar') || name.endsWith('.jar.disabled')) return 'mods';
  if (name.endsWith('.zip')) return shown;
  return null;
}

/**
 * A folder listed again after a change in it: the rows already shown keep their places, whatever order
 * renaming gave the folder (a switched-off row does not jump away), and new ones follow as listed.
 */
function keepPlaces(shown: ContentRow[], listed: ContentRow[]): ContentRow[] {
  const place = new Map(shown.map((row, index) => [row.clean_name, index]));
  const at = (row: ContentRow) => place.get(row.clean_name) ?? shown.length;
  return listed
    .map((row, index) => ({ row, index }))
    .sort((a, b) => at(a.row) - at(b.row) || a.index - b.index)
    .map(({ row }) => row);
}

/** The file an update installs: the version's primary file, else its first. */
function newFileName(version: ModVersion): string | undefined {
  return (version.files?.find((file) => file.primary) ?? version.files?.[0])?.filename;
}

export class ContentState {
  content = $state(emptyContent());
  folder = $state<ContentFolder>('mods');
  search = $state('');
  filter = $state<StateFilter>('all');
  /** Content hash -> the newer version the last check found. Kept across folders and instances. */
  updates = $state<Record<string, ModVersion>>({});
  checking = $state(false);
  /** Rows whose action runs, by file name, so that a second press waits for the first. */
  busy = $state<Record<string, boolean>>({});
  pendingDelete = $state<string | null>(null);
  dropHint = $state(false);

  #instance: InstanceConfig | null = null;
  // Listings ask for no digests, which cost a read of every file; those the update checks made are
  // kept by instance and file name (without ".disabled"), so that a reload keeps a row's button.
  #hashes: Record<string, string> = {};
  #hashKey = (instanceId: string, row: ContentRow) => `${instanceId}/${row.clean_name}`;

  readonly shown = $derived.by(() => {
    const needle = this.search.toLowerCase();
    return this.content[this.folder].filter(
      (row) =>
        (this.filter === 'all' || row.enabled === (this.filter === 'enabled')) &&
        (needle === '' || row.title.toLowerCase().includes(needle) || row.clean_name.toLowerCase().includes(needle)),
    );
  });

  /** Sets the open instance (or its fresh copy) and reloads all three folders. */
  open(instance: InstanceConfig | null): Promise<void> {
    if (instance?.id !== this.#instance?.id) this.pendingDelete = null;
    this.#instance = instance;
    if (!instance) {
      this.content = emptyContent();
      return Promise.resolve();
    }
    return this.loadAll();
  }

  #isOpen(id: string): boolean {
    return this.#instance?.id === id;
  }

  async #list(id: string, folder: ContentFolder, includeFileHashes = false): Promise<ContentRow[]> {
    const answer = await invoke('get_installed_content', { instanceId: id, folder, includeFileHashes });
    // The rows stand as the back end lists them; the page adds no order of its own.
    const rows = Array.isArray(answer) ? answer : [];
    if (folder !== 'mods' || includeFileHashes) return rows;
    return rows.map((row) => (row.hash ? row : { ...row, hash: this.#hashes[this.#hashKey(id, row)] ?? '' }));
  }

  async loadAll(): Promise<void> {
    const id = this.#instance?.id;
    if (!id) return;
    try {
      const [mods, resourcepacks, shaderpacks] = await Promise.all(
        contentFolders.map((folder) => this.#list(id, folder.id)),
      );
      if (this.#isOpen(id)) this.content = { mods: mods!, resourcepacks: resourcepacks!, shaderpacks: shaderpacks! };
    } catch (error) {
      console.error('[content] listing failed', error);
      if (this.#isOpen(id)) this.content = emptyContent();
    }
  }

  async loadFolder(folder: ContentFolder = this.folder): Promise<void> {
    const id = this.#instance?.id;
    if (!id) return;
    let rows: ContentRow[] = [];
    try {
      rows = await this.#list(id, folder);
    } catch (error) {
      console.error('[content] listing failed', error);
    }
    if (this.#isOpen(id)) this.content[folder] = keepPlaces(this.content[folder], rows);
  }

  choose(folder: ContentFolder): void {
    this.folder = folder;
    this.pendingDelete = null;
    void this.loadFolder(folder);
  }

  async #rowAction(row: ContentRow, action: (id: string, folder: ContentFolder) => Promise<void>): Promise<void> {
    const id = this.#instance?.id;
    if (!id || this.busy[row.filename]) return;
    const folder = this.folder;
    this.busy[row.filename] = true;
    try {
      await action(id, folder);
    } finally {
      delete this.busy[row.filename];
      await this.loadFolder(folder);
    }
  }

  toggle(row: ContentRow): Promise<void> {
    return this.#rowAction(row, async (instanceId, folder) => {
      try {
        await invoke('toggle_mod', { instanceId, filename: row.filename, enable: !row.enabled, folder });
      } catch (error) {
        toastError(error, row.enabled ? 'Не удалось отключить: ' : 'Не удалось включить: ');
      }
    });
  }

  remove(row: ContentRow): Promise<void> {
    this.pendingDelete = null;
    return this.#rowAction(row, async (instanceId, folder) => {
      try {
        await invoke('delete_mod', { instanceId, filename: row.filename, folder });
      } catch (error) {
        toastError(error);
      }
    });
  }

  /** Asks Modrinth for newer versions of every mod; the rows get their hashes on the way. */
  async checkUpdates(): Promise<void> {
    const instance = this.#instance;
    if (!instance || this.checking) return;
    this.checking = true;
    try {
      const rows = await this.#list(instance.id, 'mods', true);
      if (!this.#isOpen(instance.id)) return;
      this.content.mods = rows;
      for (const row of rows) if (row.hash) this.#hashes[this.#hashKey(instance.id, row)] = row.hash;
      const hashes = rows.map((row) => row.hash).filter((hash) => hash !== '');
      if (hashes.length === 0) {
        showToast('Нет jar для проверки (или мода только что добавили — обновите список)');
        return;
      }
      const answer = await invoke('check_mod_updates', {
        hashes,
        loader: instance.loader,
        gameVersion: instance.game_version,
      });
      const found: Record<string, ModVersion> = {};
      for (const [hash, version] of Object.entries(answer ?? {})) {
        const row = rows.find((candidate) => candidate.hash === hash);
        if (row && version?.id && version.id !== row.version_id) found[hash] = version;
      }
      this.updates = found;
      const count = Object.keys(found).length;
      showToast(count > 0 ? `Найдено обновлений: ${count}` : 'Все моды обновлены!');
    } catch (error) {
      console.error('[content] update check failed', error);
      showToast('Ошибка проверки');
    } finally {
      this.checking = false;
    }
  }

  /**
   * Installs the newer version first and removes the old file only once that worked, so that a failed
   * download never leaves the instance without the mod.
   */
  update(row: ContentRow): Promise<void> {
    const version = this.updates[row.hash];
    const instance = this.#instance;
    if (!version || !instance) return Promise.resolve();
    return this.#rowAction(row, async (instanceId, folder) => {
      showToast('Обновление мода...');
      try {
        await invoke('install_mod_with_dependencies', {
          instanceId,
          versionId: version.id,
          gameVersion: instance.game_version,
          loader: instance.loader,
        });
      } catch (error) {
        toastError(error, 'Ошибка обновления: ');
        return;
      }
      // The new file may have the old one's name; then the install has already replaced it.
      const replaced = newFileName(version);
      if (replaced !== row.filename && replaced !== row.clean_name) {
        try {
          await invoke('delete_mod', { instanceId, filename: row.filename, folder });
        } catch (error) {
          toastError(error, 'Новая версия установлена, старый файл не удалён: ');
        }
      }
      delete this.updates[row.hash];
      delete this.#hashes[this.#hashKey(instanceId, row)];
      showToast('Мод обновлен!');
    });
  }

  async refreshMetadata(): Promise<void> {
    const id = this.#instance?.id;
    if (!id) return;
    showToast('Загрузка метаданных...');
    try {
      await invoke('refresh_mod_metadata', { instanceId: id });
      await this.loadAll();
      showToast('Метаданные обновлены!');
    } catch (error) {
      toastError(error);
    }
  }

  /** Copies dropped files into the instance: jars into mods, archives into the folder shown. */
  async drop(paths: string[]): Promise<void> {
    this.dropHint = false;
    const id = this.#instance?.id;
    if (!id) return;
    let added = 0;
    for (const path of paths) {
      const folder = dropFolder(path, this.folder);
      if (!folder) {
        showToast(`Пропуск: не .jar и не .zip — ${fileName(path)}`);
        continue;
      }
      try {
        await invoke('install_dropped_content_file', { instanceId: id, sourcePath: path, folder });
        added++;
      } catch (error) {
        showToast(`Ошибка установки: ${errorText(error)}`);
      }
    }
    if (added === 0) return;
    showToast(added === 1 ? 'Файл добавлен в сборку' : `Добавлено файлов: ${added}`);
    await this.loadAll();
  }
}
