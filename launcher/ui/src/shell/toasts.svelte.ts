// The shell's toasts: the three newest, each shown for three seconds.

export interface Toast {
  id: number;
  msg: string;
}

export const toastLimit = 3;
export const toastLifetimeMs = 3000;

export class ToastList {
  items = $state<Toast[]>([]);
  #lastId = 0;

  push(msg: string): void {
    // Ids are creation times; two toasts in one millisecond still need their own.
    const id = Math.max(Date.now(), this.#lastId + 1);
    this.#lastId = id;
    this.items = [{ id, msg }, ...this.items].slice(0, toastLimit);
    setTimeout(() => this.remove(id), toastLifetimeMs);
  }

  remove(id: number): void {
    this.items = this.items.filter((toast) => toast.id !== id);
  }
}
