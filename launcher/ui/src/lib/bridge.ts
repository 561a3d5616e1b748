// The one client of the back end: commands, events, local files, the system's opener and windows.
// Every call goes through the host channel (see transport.ts); nothing else in the pages talks to it.

import type { CommandName, Commands } from './commands';
import type { BackendEvent, EventPayload } from './events';
import { hostChannel, type HostChannel, type HostMessage, type ShortcutState } from './transport';

export type { BackendEvent } from './events';
export type Unlisten = () => void;

type Pending = { resolve: (value: unknown) => void; reject: (error: string) => void };
type EventHandler = (event: BackendEvent<unknown>) => void;
type ShortcutHandler = (shortcut: string, state: ShortcutState) => void;

/** A failed command answers with its error text; anything else is shown as JSON. */
function errorValueText(error: unknown): string {
  return typeof error === 'string' ? error : (JSON.stringify(error) ?? String(error));
}

let held: (() => void)[] | null = null;

/**
 * Makes the calls of a starting page wait for its first frame. The host answers many commands on
 * the thread that also puts the window's pictures on screen; held back, they let the window appear
 * drawn at once, with its data filling in a moment later.
 */
export function holdCallsUntilFirstFrame(): void {
  held ??= [];
  requestAnimationFrame(() =>
    requestAnimationFrame(() => {
      const waiting = held ?? [];
      held = null;
      waiting.forEach((send) => send());
    }),
  );
}

function afterFirstFrame(send: () => void): void {
  if (held) held.push(send);
  else send();
}

class Connection {
  readonly #channel: HostChannel;
  #nextId = 1;
  readonly #pending = new Map<number, Pending>();
  readonly #listeners = new Map<string, Set<EventHandler>>();
  #shortcuts: ShortcutHandler | null = null;

  constructor(channel: HostChannel) {
    this.#channel = channel;
    channel.receive = (text) => this.#receive(text);
  }

  get channel(): HostChannel {
    return this.#channel;
  }

  invoke(command: string, args: object): Promise<unknown> {
    const id = this.#nextId++;
    return new Promise((resolve, reject) => {
      this.#pending.set(id, { resolve, reject });
      afterFirstFrame(() => {
        try {
          this.#channel.post(JSON.stringify({ kind: 'invoke', id, command, args }));
        } catch (error) {
          this.#pending.delete(id);
          reject(String(error));
        }
      });
    });
  }

  listen(event: string, handler: EventHandler): Unlisten {
    let handlers = this.#listeners.get(event);
    if (!handlers) this.#listeners.set(event, (handlers = new Set()));
    // Wrapped, so that the same function listening twice is also removed twice.
    const entry: EventHandler = (received) => handler(received);
    handlers.add(entry);
    return () => {
      handlers.delete(entry);
    };
  }

  /** Delivers an event to this page's listeners only, as if the host had sent it. */
  dispatch(event: string, payload: unknown): void {
    for (const handler of [...(this.#listeners.get(event) ?? [])]) {
      try {
        handler({ event, payload });
      } catch (error) {
        console.error(`[bridge] listener of ${event} failed`, error);
      }
    }
  }

  onShortcut(handler: ShortcutHandler | null): void {
    this.#shortcuts = handler;
  }

  #receive(text: string): void {
    let message: HostMessage;
    try {
      message = JSON.parse(text) as HostMessage;
    } catch {
      console.error('[bridge] not a JSON message from the host', text);
      return;
    }
    switch (message.kind) {
      case 'reply': {
        const pending = this.#pending.get(message.id);
        if (!pending) return;
        this.#pending.delete(message.id);
        if (message.ok) pending.resolve(message.value);
        else pending.reject(errorValueText(message.error));
        return;
      }
      case 'event':
        this.dispatch(message.event, message.payload);
        return;
      case 'shortcut':
        this.#shortcuts?.(message.shortcut, message.state);
        return;
    }
  }
}

let connection: Connection | null = null;

function connect(): Connection {
  connection ??= new Connection(hostChannel());
  return connection;
}

/**
 * Calls a back-end command with one object of camelCase arguments. Resolves with the answer (null for
 * a command without one) and rejects with the error text, a plain string.
 */
export function invoke<K extends CommandName>(
  command: K,
  ...args: Commands[K]['args'] extends Record<string, never> ? [] : [Commands[K]['args']]
): Promise<Commands[K]['result']>;
export function invoke<T = unknown>(command: string, args?: object): Promise<T>;
export async function invoke(command: string, args: object = {}): Promise<unknown> {
  return connect().invoke(command, args);
}

/** Hears an event that the back end or any window sends. Resolves with the function that stops it. */
export function listen<E extends string>(
  event: E,
  handler: (event: BackendEvent<EventPayload<E>>) => void,
): Promise<Unlisten> {
  return Promise.resolve(connect().listen(event, handler as EventHandler));
}

/** Sends an event to every window, this one included. */
export async function emit(event: string, payload: unknown = null): Promise<void> {
  await invoke('plugin:event|emit', { event, payload });
}

/** The address under which a page can show a local file, such as a background picture. */
export function convertFileSrc(path: string): string {
  return connect().channel.assetBase + encodeURIComponent(path);
}

/** An outside address the pages reach by themselves, by its name in the launcher's services; empty when unknown. */
export function pageAddress(name: string): string {
  return connect().channel.addresses?.[name] ?? '';
}

/** The label of the window this page is shown in. */
export function currentWindowLabel(): string {
  return connect().channel.label;
}

/** Opens an address in the system's handler for it. */
export async function openUrl(url: string): Promise<void> {
  await invoke('plugin:opener|open_url', { url });
}

/** For the modules of this folder that need the raw connection (windows, shortcuts). */
export const hostInternals = {
  dispatch: (event: string, payload: unknown) => connect().dispatch(event, payload),
  onShortcut: (handler: ShortcutHandler | null) => connect().onShortcut(handler),
};
