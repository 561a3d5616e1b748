// The running download as the shell's widget shows it, and the instance it belongs to.

import type { DownloadProgress } from '../lib/types';

const idle: DownloadProgress = { task_name: '', downloaded: 0, total: 0 };

/** How long a finished download keeps its instance busy, so that its last numbers are seen. */
export const busyAfterFinishMs = 500;

export class ProgressState {
  current = $state<DownloadProgress>(idle);
  busyInstanceId = $state<string | null>(null);
  #release: ReturnType<typeof setTimeout> | undefined;

  get percent(): number {
    const { downloaded, total } = this.current;
    return total > 0 ? Math.round((downloaded / total) * 100) : 0;
  }

  get visible(): boolean {
    return this.current.total > 0 && this.current.downloaded < this.current.total;
  }

  receive(payload: DownloadProgress): void {
    if (payload.silent) {
      // A silent pair of zeros is the back end's way of saying that nothing is running any more.
      if (payload.total === 0 && payload.downloaded === 0) {
        this.current = idle;
        this.busyInstanceId = null;
      }
      return;
    }
    this.current = payload;
    if (payload.instance_id) {
      clearTimeout(this.#release);
      this.busyInstanceId = payload.instance_id;
    }
    if (payload.total > 0 && payload.downloaded >= payload.total)
      this.#release = setTimeout(() => (this.busyInstanceId = null), busyAfterFinishMs);
  }

  /** A command for `instanceId` has ended: a download it left unfinished no longer marks the instance busy. */
  settle(instanceId: string): void {
    if (this.busyInstanceId !== instanceId) return;
    clearTimeout(this.#release);
    this.busyInstanceId = null;
    this.current = idle;
  }
}
