// The console of the open instance: the last lines of its game's output.
//
// A game can print thousands of lines a second. Lines are gathered as they come and shown once per
// frame, and only the last `consoleLimit` are ever kept, so a flood costs one small redraw a frame.

import { listen, type Unlisten } from '../lib/bridge';

export const consoleLimit = 101;

export interface ConsoleLine {
  /** Grows with every line, so that a line keeps its place on screen while older ones drop off. */
  seq: number;
  text: string;
}

const nextFrame: (run: () => void) => void =
  typeof requestAnimationFrame === 'function' ? (run) => requestAnimationFrame(run) : (run) => setTimeout(run, 16);

export class GameConsole {
  lines = $state.raw<ConsoleLine[]>([]);
  #instanceId: string | null = null;
  #generation = 0;
  #stop: Unlisten | null = null;
  #pending: string[] = [];
  #scheduled = false;
  #seq = 0;

  /**
   * Hears the game of `instanceId` from now on (none: hears nothing). A new instance starts with an
   * empty console; the same one keeps its lines.
   */
  follow(instanceId: string | null): void {
    if (instanceId !== this.#instanceId) this.clear();
    this.#instanceId = instanceId;
    this.#stop?.();
    this.#stop = null;
    const generation = ++this.#generation;
    if (!instanceId) return;
    void listen(`log_${instanceId}`, ({ payload }) => {
      if (generation === this.#generation) this.#receive(String(payload));
    }).then((stop) => {
      // A newer subscription began while this one was being registered.
      if (generation === this.#generation) this.#stop = stop;
      else stop();
    });
  }

  clear(): void {
    this.#pending = [];
    this.lines = [];
  }

  get text(): string {
    return this.lines.map((line) => line.text).join('\n');
  }

  dispose(): void {
    this.follow(null);
  }

  #receive(text: string): void {
    this.#pending.push(text);
    if (this.#pending.length > consoleLimit * 4) this.#pending = this.#pending.slice(-consoleLimit);
    if (this.#scheduled) return;
    this.#scheduled = true;
    nextFrame(() => this.#flush());
  }

  #flush(): void {
    this.#scheduled = false;
    if (this.#pending.length === 0) return;
    const added = this.#pending.slice(-consoleLimit).map((text) => ({ seq: ++this.#seq, text }));
    this.#pending = [];
    this.lines = [...this.lines, ...added].slice(-consoleLimit);
  }
}
