// The "Core" sub-tab: which game version, loader and loader version "Apply" would give the instance.
// A loader version belongs to the loader and game version it was listed for: once either changes,
// the instance's old loader version is never sent with them.

import { invoke } from '../../lib/bridge';
import type { InstanceConfig } from '../../lib/types';
import { loaders } from '../newInstance.svelte';
import { VersionChoice } from './versionChoice.svelte';
import { listVersions as list, sortVersionsDescending } from './versions';

export const coreLoaders = loaders.map((loader) => ({ value: loader.id as string, label: loader.label }));

export class CoreChoices extends VersionChoice {
  loader = $state('');
  gameVersions = $state<string[]>([]);
  #instance = $state<InstanceConfig | null>(null);

  readonly effectiveLoader = $derived(this.loader || this.#instance?.loader || 'vanilla');
  readonly effectiveGameVersion = $derived(this.gameVersion || this.#instance?.game_version || '');

  /** The loader version that "Apply" sends. */
  readonly effectiveLoaderVersion = $derived.by(() => {
    if (this.effectiveLoader === 'vanilla') return '';
    if (this.loaderVersion) return this.loaderVersion;
    const instance = this.#instance;
    const unchanged =
      instance && this.effectiveLoader === instance.loader && this.effectiveGameVersion === instance.game_version;
    return unchanged ? (instance.loader_version ?? '') : '';
  });

  /** Forgets the choices and lists the versions for `instance`. */
  async open(instance: InstanceConfig): Promise<void> {
    this.#instance = instance;
    this.loader = '';
    this.gameVersion = '';
    this.loaderVersion = '';
    this.loaderVersions = [];
    const generation = ++this.generation;
    let games: string[] = [];
    try {
      const answer = await invoke('fetch_vanilla_versions');
      games = sortVersionsDescending((answer?.versions ?? []).map((version) => version.id));
    } catch (error) {
      console.error('[core] game versions', error);
    }
    if (instance.loader !== 'vanilla') {
      const [forLoader, loaderVersions] = await Promise.all([
        list('get_loader_versions', { loader: instance.loader }).catch(() => []),
        list('get_specific_loader_versions', { loader: instance.loader, gameVersion: instance.game_version }).catch(
          () => [],
        ),
      ]);
      if (forLoader.length > 0) games = sortVersionsDescending(forLoader);
      if (generation === this.generation) this.loaderVersions = loaderVersions;
    }
    if (generation === this.generation) this.gameVersions = games.length > 0 ? games : [instance.game_version];
  }

  async chooseLoader(loader: string): Promise<void> {
    this.loader = loader;
    this.loaderVersion = '';
    this.loaderVersions = [];
    const generation = ++this.generation;
    const games = await list('get_loader_versions', { loader }).catch(() => null);
    if (generation !== this.generation) return;
    if (games && games.length > 0) {
      this.gameVersions = games;
      // A game version the loader does not support cannot be applied with it.
      if (!games.includes(this.effectiveGameVersion)) this.gameVersion = games[0]!;
    }
    await this.listLoaderVersions(generation);
  }

  protected listedFor(): { loader: string; gameVersion: string } {
    return { loader: this.effectiveLoader, gameVersion: this.effectiveGameVersion };
  }

  /** The arguments of `update_instance_core`. */
  apply(): { id: string; gameVersion: string; loader: string; loaderVersion: string } | null {
    const instance = this.#instance;
    if (!instance) return null;
    return {
      id: instance.id,
      gameVersion: this.effectiveGameVersion,
      loader: this.effectiveLoader,
      loaderVersion: this.effectiveLoaderVersion,
    };
  }
}
