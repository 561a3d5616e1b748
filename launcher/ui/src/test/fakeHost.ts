// A host channel for page tests: records what the page posts and answers as the test tells it.

import { expect, vi } from 'vitest';
import type { HostChannel, HostMessage } from '../lib/transport';

export interface Invoked {
  kind: 'invoke';
  id: number;
  command: string;
  args: Record<string, unknown>;
}

export class FakeHost implements HostChannel {
  receive: ((text: string) => void) | null = null;
  readonly assetBase = 'http://asset.localhost/';
  readonly posted: Invoked[] = [];

  constructor(readonly label = 'main') {
    window.__PELLISAR_IPC__ = this;
  }

  post(text: string): void {
    this.posted.push(JSON.parse(text) as Invoked);
  }

  send(message: HostMessage): void {
    if (!this.receive) throw new Error('the page has not set its receiver');
    this.receive(JSON.stringify(message));
  }

  /** The last call of `command`. */
  last(command: string): Invoked {
    const found = this.posted.findLast((call) => call.command === command);
    if (!found) throw new Error(`${command} was not called; calls: ${this.posted.map((c) => c.command).join(', ')}`);
    return found;
  }

  resolve(command: string, value: unknown): void {
    this.send({ kind: 'reply', id: this.last(command).id, ok: true, value });
  }

  reject(command: string, error: unknown): void {
    this.send({ kind: 'reply', id: this.last(command).id, ok: false, error });
  }

  readonly #answered = new Set<number>();

  /** Answers the oldest call of `command` not answered yet, waiting until the page has made one. */
  async answerNext(command: string, value: unknown, ok = true): Promise<void> {
    const call = await vi.waitFor(() => {
      const found = this.posted.find((posted) => posted.command === command && !this.#answered.has(posted.id));
      expect(found, `a call of ${command}`).toBeDefined();
      return found!;
    });
    this.#answered.add(call.id);
    this.send(ok ? { kind: 'reply', id: call.id, ok, value } : { kind: 'reply', id: call.id, ok, error: value });
  }

  event(event: string, payload: unknown = null): void {
    this.send({ kind: 'event', event, payload });
  }
}
