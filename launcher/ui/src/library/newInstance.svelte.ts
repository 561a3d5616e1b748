// The creation form's state. A loader version belongs to the loader it was chosen for, so choosing
// another loader forgets it.

import { invoke } from '../lib/bridge';

export const loaders = [
  { id: 'vanilla', label: 'Без модов' },
  { id: 'fabric', label: 'Fabric' },
  { id: 'quilt', label: 'Quilt' },
  { id: 'forge', label: 'Forge' },
  { id: 'neoforge', label: 'NeoForge' },
] as const;

export type Loader = (typeof loaders)[number]['id'];

export class NewInstanceForm {
  name = $state('');
  gameVersion = $state('1.21.1');
  loaderVersion = $state('');
  #loader = $state<Loader>('vanilla');
  busy = $state(false);
  error = $state('');

  get loader(): Loader {
    return this.#loader;
  }
  set loader(loader: Loader) {
    if (loader !== this.#loader) this.loaderVersion = '';
    this.#loader = loader;
  }

  get ready(): boolean {
    return !this.busy && this.name.trim() !== '' && this.gameVersion.trim() !== '';
  }

  /** The new instance's id, or null when the back end refused; its error is then in `error`. */
  async create(): Promise<string | null> {
    this.busy = true;
    this.error = '';
    try {
      return await invoke('create_instance', {
        name: this.name.trim(),
        gameVersion: this.gameVersion.trim(),
        loader: this.#loader,
        loaderVersion: this.#loader === 'vanilla' ? '' : this.loaderVersion.trim(),
        icon: null,
      });
    } catch (error) {
      this.error = typeof error === 'string' ? error : String(error);
      return null;
    } finally {
      this.busy = false;
    }
  }
}
