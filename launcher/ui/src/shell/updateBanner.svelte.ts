// The shell's offer of a newer launcher: kept from the last check that found one, until dismissed.

import { invoke } from '../lib/bridge';
import { showToast, toastError } from '../lib/toast';

export interface OfferedUpdate {
  available: boolean;
  latest?: string;
}

const tickMs = 320;
const ceilingPercent = 94;

export class UpdateOffer {
  update = $state<OfferedUpdate | null>(null);
  applying = $state(false);
  percent = $state(0);

  /** A failure, or an answer without an update, leaves the banner as it is. */
  async check(): Promise<void> {
    try {
      const answer = await invoke<OfferedUpdate | null>('check_launcher_update');
      if (answer?.available) this.update = answer;
    } catch {
      // Offered again at the next check.
    }
  }

  dismiss(): void {
    this.update = null;
  }

  /**
   * The download has no progress of its own to show, so the bar creeps towards its ceiling until the
   * back end ends the program, or the attempt fails.
   */
  async apply(): Promise<void> {
    showToast('Загрузка обновления...');
    if (this.applying) return;
    this.applying = true;
    this.percent = 6;
    const timer = setInterval(() => {
      this.percent = Math.min(ceilingPercent, this.percent + 2.5 + Math.random() * 5.5);
    }, tickMs);
    try {
      await invoke('download_and_apply_update');
      this.percent = 100;
    } catch (error) {
      toastError(error);
    } finally {
      clearInterval(timer);
      this.percent = 0;
      this.applying = false;
    }
  }
}
