// A read-only walk through the launcher's data folder. Paths are relative to the data root with "/"
// between parts; the back end refuses any that leads outside it.

import { invoke } from '../lib/bridge';
import type { FolderEntry } from '../lib/types';

/** "\instances\abc" and "/instances/abc" both become "instances/abc". */
export function normalisedPath(path: string): string {
  return path.replaceAll('\\', '/').replace(/^\/+/, '');
}

export function parentPath(path: string): string {
  return path.split('/').filter(Boolean).slice(0, -1).join('/');
}

export class FolderBrowser {
  path = $state('');
  entries = $state<FolderEntry[]>([]);
  loading = $state(false);
  #request = 0;

  get atRoot(): boolean {
    return this.path === '';
  }

  open(path: string): Promise<void> {
    return this.#show(normalisedPath(path));
  }

  enter(name: string): Promise<void> {
    return this.#show(this.path ? `${this.path}/${name}` : name);
  }

  back(): Promise<void> {
    return this.#show(parentPath(this.path));
  }

  async #show(path: string): Promise<void> {
    this.path = path;
    const request = ++this.#request;
    this.loading = true;
    let entries: FolderEntry[] = [];
    try {
      entries = await invoke('list_data_subdir_entries', { relPath: path });
    } catch {
      // A folder outside the data root, a missing one or a read error: shown as empty.
    }
    // Only the last folder asked for is shown, however the answers arrive.
    if (request !== this.#request) return;
    this.entries = entries;
    this.loading = false;
  }
}
