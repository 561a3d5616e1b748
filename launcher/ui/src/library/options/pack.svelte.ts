// Where the open instance's modpack came from, the versions of that modpack, and moving to another.

import { invoke } from '../../lib/bridge';
import { showToast, toastError } from '../../lib/toast';
import type { InstanceConfig, PackSourceInfo, PackVersion } from '../../lib/types';

export const platformLabel = (source: PackSourceInfo | null): string =>
  source?.source === 'curseforge' ? 'CurseForge' : 'Modrinth';

export const fromPlatform = (source: PackSourceInfo | null): boolean =>
  source?.source === 'modrinth' || source?.source === 'curseforge';

export class PackState {
  source = $state<PackSourceInfo | null>(null);
  versions = $state<PackVersion[]>([]);
  chosen = $state<string | null>(null);
  updating = $state(false);
  #instanceId = '';
  #generation = 0;

  /** The version "change" would move to: the one chosen, else the installed one. */
  get target(): string | null {
    return this.chosen ?? this.source?.version_id ?? null;
  }

  get currentText(): string {
    return this.source?.version_name || this.source?.version_id || '—';
  }

  async load(instanceId: string, withVersions = true): Promise<void> {
    this.#instanceId = instanceId;
    const generation = ++this.#generation;
    const current = () => generation === this.#generation && instanceId === this.#instanceId;
    let source: PackSourceInfo | null;
    try {
      source = (await invoke('get_pack_source_info', { instanceId })) ?? null;
    } catch (error) {
      console.error('[pack] source', error);
      if (current()) this.source = null;
      return;
    }
    if (!current()) return;
    this.source = source;
    if (!withVersions) return;
    this.chosen = source?.version_id ?? null;
    if (!source?.project_id || !fromPlatform(source)) {
      this.versions = [];
      return;
    }
    // Without the list the instance still has its pack: the tab says the list did not come and offers
    // to ask again, and unlinking stays possible.
    const command = source.source === 'curseforge' ? 'get_curseforge_versions' : 'get_modrinth_versions';
    const versions = await invoke(command, { id: String(source.project_id) }).catch((error: unknown) => {
      console.error('[pack] versions', error);
      return [];
    });
    if (current()) this.versions = Array.isArray(versions) ? versions : [];
  }

  /** Moves the instance to the target version. Answers whether it did. */
  async change(instance: InstanceConfig, afterwards: () => Promise<void>): Promise<boolean> {
    const target = this.target;
    const version = this.versions.find((candidate) => String(candidate.id) === target);
    const archive = version?.files?.find((file) => file.filename?.endsWith('.mrpack'));
    if (!target || !archive) {
      showToast('Нет .mrpack для этой версии');
      return false;
    }
    this.updating = true;
    try {
      const answer = await invoke('update_modpack', {
        instanceId: instance.id,
        updateUrl: archive.url,
        newPackVersionRef: target,
      });
      showToast(String(answer));
      await afterwards();
      this.source = null;
      await this.load(instance.id, false);
      return true;
    } catch (error) {
      toastError(error);
      return false;
    } finally {
      this.updating = false;
    }
  }

  async unlink(instance: InstanceConfig): Promise<boolean> {
    try {
      await invoke('unlink_modpack', { id: instance.id });
      showToast('Сборка отвязана');
      this.source = null;
      this.versions = [];
      this.chosen = null;
      return true;
    } catch (error) {
      toastError(error);
      return false;
    }
  }
}
