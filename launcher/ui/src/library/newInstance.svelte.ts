// The creation form's state. The game versions offered are the chosen loader's, and the loader
// versions those of the chosen loader and game version; a loader version belongs to the loader it was
// chosen for, so choosing another loader forgets it.

import { invoke } from '../lib/bridge';
import { sortVersionsDescending } from './options/versions';

export const loaders = [
  { id: 'vanilla', label: 'Vanilla' },
  { id: 'fabric', label: 'Fabric' },
  { id: 'quilt', label: 'Quilt' },
  { id: 'forge', label: 'Forge' },
  { id: 'neoforge', label: 'NeoForge' },
] as const;

export type Loader = (typeof loaders)[number]['id'];

/** What is offered when the game versions cannot be had. */
export const fallbackGameVersion = '1.20.1';

const strings = (answer: unknown): string[] =>
  Array.isArray(answer) ? answer.filter((entry): entry is string => typeof entry === 'string') : [];

export class NewInstanceForm {
  name = $state('');
  iconPath = $state('');
  gameVersion = $state(fallbackGameVersion);
  loaderVersion = $state('');
  showSnapshots = $state(false);
  gameVersions = $state<string[]>([]);
  loaderVersions = $state<string[]>([]);
  loadingGames = $state(false);
  loadingLoaders = $state(false);
  busy = $state(false);
  error = $state('');
  #loader = $state<Loader>('fabric');
  // Each new list request drops the answers of older ones.
  #gameGeneration = 0;
  #loaderGeneration = 0;

  get loader(): Loader {
    return this.#loader;
  }

  get ready(): boolean {
    return !this.busy && this.name.trim() !== '' && !this.loadingGames && !this.loadingLoaders;
  }

  /** Lists the versions for the defaults; called when the dialog opens. */
  open(): Promise<void> {
    this.showSnapshots = false;
    return this.#listGameVersions();
  }

  chooseLoader(loader: Loader): Promise<void> {
    if (loader !== this.#loader) this.loaderVersion = '';
    this.#loader = loader;
    return this.#listGameVersions();
  }

  chooseSnapshots(shown: boolean): Promise<void> {
    this.showSnapshots = shown;
    return this.#listGameVersions();
  }

  chooseGameVersion(version: string): Promise<void> {
    this.gameVersion = version;
    return this.#listLoaderVersions();
  }

  async pickIcon(): Promise<void> {
    const path = await invoke('pick_image_file').catch(() => null);
    if (path) this.iconPath = path;
  }

  async #listGameVersions(): Promise<void> {
    const generation = ++this.#gameGeneration;
    this.loadingGames = true;
    let versions: string[];
    try {
      versions = sortVersionsDescending(
        strings(await invoke('get_loader_versions', { loader: this.#loader, includeSnapshots: this.showSnapshots })),
      );
    } catch (error) {
      console.error('[new instance] game versions', error);
      versions = [fallbackGameVersion];
      if (generation === this.#gameGeneration) this.gameVersion = fallbackGameVersion;
    }
    if (generation !== this.#gameGeneration) return;
    this.gameVersions = versions;
    if (versions.length > 0 && !versions.includes(this.gameVersion)) this.gameVersion = versions[0]!;
    this.loadingGames = false;
    await this.#listLoaderVersions();
  }

  async #listLoaderVersions(): Promise<void> {
    const generation = ++this.#loaderGeneration;
    const loader = this.#loader;
    if (loader === 'vanilla' || !this.gameVersion) {
      this.loaderVersions = [];
      this.loadingLoaders = false;
      return;
    }
    this.loadingLoaders = true;
    try {
      const versions = strings(await invoke('get_specific_loader_versions', { loader, gameVersion: this.gameVersion }));
      if (generation !== this.#loaderGeneration) return;
      this.loaderVersions = versions;
      this.loaderVersion = versions[0] ?? '';
    } catch (error) {
      console.error('[new instance] loader versions', error);
      if (generation === this.#loaderGeneration) this.loaderVersions = [];
    } finally {
      if (generation === this.#loaderGeneration) this.loadingLoaders = false;
    }
  }

  /** The new instance's id, or null when the back end refused; its error is then in `error`. */
  async create(): Promise<string | null> {
    if (!this.name.trim() || !this.gameVersion) return null;
    this.busy = true;
    this.error = '';
    try {
      return await invoke('create_instance', {
        name: this.name,
        gameVersion: this.gameVersion,
        loader: this.#loader,
        loaderVersion: this.#loader === 'vanilla' ? '' : this.loaderVersion,
        icon: this.iconPath || null,
      });
    } catch (error) {
      this.error = typeof error === 'string' ? error : String(error);
      return null;
    } finally {
      this.busy = false;
    }
  }
}
