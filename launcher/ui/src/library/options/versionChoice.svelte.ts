// What the creation form and the core change share: a game version chosen for a loader, and the
// loader versions listed for the two. Each new list starts a generation; answers for an older one are
// dropped, so a loader version always belongs to the loader and game version it was listed for.

import { listVersions } from './versions';

export abstract class VersionChoice {
  gameVersion = $state('');
  loaderVersion = $state('');
  loaderVersions = $state<string[]>([]);
  listingLoaders = $state(false);
  protected generation = 0;

  /** The loader and game version the loader versions are listed for. */
  protected abstract listedFor(): { loader: string; gameVersion: string };

  async chooseGameVersion(gameVersion: string): Promise<void> {
    this.gameVersion = gameVersion;
    this.loaderVersion = '';
    this.loaderVersions = [];
    await this.listLoaderVersions(++this.generation);
  }

  protected async listLoaderVersions(generation: number): Promise<void> {
    const { loader, gameVersion } = this.listedFor();
    this.listingLoaders = loader !== 'vanilla';
    if (!this.listingLoaders) return;
    const versions = await listVersions('get_specific_loader_versions', { loader, gameVersion }).catch(() => null);
    if (generation !== this.generation) return;
    this.listingLoaders = false;
    // Without a list nothing is chosen, and the back end takes the newest.
    if (versions === null) return;
    this.loaderVersions = versions;
    // The newest is what a new choice of loader or game version means, unless the user picks another.
    this.loaderVersion = versions[0] ?? '';
  }
}
