// The header's modpack update: asking the pack's source whether a newer version exists, and moving to it.

import { invoke } from '../lib/bridge';
import { showToast, toastError } from '../lib/toast';
import type { ModpackUpdateCheck } from '../lib/types';

export class PackUpdate {
  result = $state<ModpackUpdateCheck | null>(null);
  checking = $state(false);
  updating = $state(false);
  #instanceId = '';

  /** Each fresh record of the open instance forgets the last answer, which may no longer hold. */
  open(instanceId: string): void {
    this.#instanceId = instanceId;
    this.result = null;
  }

  /** The update on offer: only an answer that names where the new version lies. */
  get offer(): (ModpackUpdateCheck & { update_url: string }) | null {
    const result = this.result;
    return result?.has_update && result.update_url ? (result as ModpackUpdateCheck & { update_url: string }) : null;
  }

  async check(): Promise<void> {
    const instanceId = this.#instanceId;
    this.result = null;
    this.checking = true;
    try {
      const answer = await invoke('check_modpack_update', { instanceId });
      if (instanceId !== this.#instanceId) return;
      this.result = answer;
      if (answer.has_update) showToast('Доступна новая версия: ' + (answer.latest_version ?? ''));
      else showToast(answer.reason || 'Сборка актуальна');
    } catch (error) {
      if (instanceId !== this.#instanceId) return;
      this.result = null;
      toastError(error, 'Ошибка проверки: ');
    } finally {
      this.checking = false;
    }
  }

  /** Installs the offered version; `afterwards` reloads what the update changed. */
  async apply(afterwards: () => Promise<void>): Promise<void> {
    const offer = this.offer;
    if (!offer || this.updating) return;
    const instanceId = this.#instanceId;
    this.updating = true;
    try {
      await invoke('update_modpack', {
        instanceId,
        updateUrl: offer.update_url,
        newPackVersionRef: offer.latest_version_id ?? null,
      });
      showToast('Сборка обновлена!');
      if (instanceId === this.#instanceId) this.result = null;
      await afterwards();
    } catch (error) {
      toastError(error, 'Ошибка обновления: ');
    } finally {
      this.updating = false;
    }
  }
}
