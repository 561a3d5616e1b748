// The creation form's state. The game versions offered are the chosen loader's, and the loader
// versions those of the chosen loader and game version; a loader version belongs to the loader it was
// chosen for, so choosing another loader forgets it.

import { invoke } from '../lib/bridge';
import { VersionChoice } from './options/versionChoice.svelte';
import { listVersions, sortVersionsDescending } from './options/versions';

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

export class NewInstanceForm extends VersionChoice {
  name = $state('');
  iconPath = $state('');
  showSnapshots = $state(false);
  gameVersions = $state<string[]>([]);
  loadingGames = $state(false);
  busy = $state(false);
  error = $state('');
  #loader = $state<Loader>('fabric');
  // Each new list of game versions drops the answers of older ones.
  #gameGeneration = 0;

  constructor() {
    super();
    this.gameVersion = fallbackGameVersion;
  }

  get loader(): Loader {
    return this.#loader;
  }

  get ready(): boolean {
    return !this.busy && this.name.trim() !== '' && !this.loadingGames && !this.listingLoaders;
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
        await listVersions('get_loader_versions', { loader: this.#loader, includeSnapshots: this.showSnapshots }),
      );
    } catch (error) {
      console.error('[new instance] game versions', error);
      versions = [fallbackGameVersion];
    }
    if (generation !== this.#gameGeneration) return;
    this.gameVersions = versions;
    const kept = versions.length === 0 || versions.includes(this.gameVersion) ? this.gameVersion : versions[0]!;
    this.loadingGames = false;
    await this.chooseGameVersion(kept);
  }

  protected listedFor(): { loader: string; gameVersion: string } {
    return { loader: this.#loader, gameVersion: this.gameVersion };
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
