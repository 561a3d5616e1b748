// The creation form's state. The game versions offered are those of the chosen loader, and the
// loader versions those listed for that loader and game version; choosing another loader forgets
// the loader version chosen for the old one.

import { invoke } from '../lib/bridge';
import { errorText } from '../lib/toast';
import { VersionChoice } from './options/versionChoice.svelte';
import { listVersions, sortVersionsDescending } from './options/versions';

export const loaders = [
  { id: 'vanilla', label: 'Без модов' },
  { id: 'fabric', label: 'Fabric' },
  { id: 'quilt', label: 'Quilt' },
  { id: 'forge', label: 'Forge' },
  { id: 'neoforge', label: 'NeoForge' },
] as const;

export type Loader = (typeof loaders)[number]['id'];

// What is offered when the game versions cannot be listed (no network, a service down).
export const fallbackGameVersion = '1.20.1';

export class NewInstanceForm extends VersionChoice {
  name = $state('');
  gameVersions = $state<string[]>([]);
  listingGames = $state(false);
  #loader = $state<Loader>('vanilla');
  busy = $state(false);
  error = $state('');

  get loader(): Loader {
    return this.#loader;
  }
  set loader(loader: Loader) {
    if (loader === this.#loader) return;
    this.#loader = loader;
    this.loaderVersion = '';
    void this.listGameVersions();
  }

  get ready(): boolean {
    return (
      !this.busy && !this.listingGames && !this.listingLoaders && this.name.trim() !== '' && this.gameVersion !== ''
    );
  }

  /** Lists the game versions of the chosen loader, keeping the chosen one when it is among them. */
  async listGameVersions(): Promise<void> {
    const generation = ++this.generation;
    this.listingGames = true;
    this.loaderVersions = [];
    const games = await listVersions('get_loader_versions', { loader: this.#loader, includeSnapshots: false }).catch(
      () => [],
    );
    if (generation !== this.generation) return;
    this.gameVersions = games.length > 0 ? sortVersionsDescending(games) : [fallbackGameVersion];
    if (!this.gameVersions.includes(this.gameVersion)) this.gameVersion = this.gameVersions[0]!;
    this.listingGames = false;
    await this.listLoaderVersions(generation);
  }

  protected listedFor(): { loader: string; gameVersion: string } {
    return { loader: this.#loader, gameVersion: this.gameVersion };
  }

  /** The new instance's id, or null when the back end refused; its error is then in `error`. */
  async create(): Promise<string | null> {
    this.busy = true;
    this.error = '';
    try {
      return await invoke('create_instance', {
        name: this.name.trim(),
        gameVersion: this.gameVersion,
        loader: this.#loader,
        loaderVersion: this.#loader === 'vanilla' ? '' : this.loaderVersion,
        icon: null,
      });
    } catch (error) {
      this.error = errorText(error);
      return null;
    } finally {
      this.busy = false;
    }
  }
}
