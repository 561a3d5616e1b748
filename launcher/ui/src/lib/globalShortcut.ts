// Global keyboard shortcuts. Loaded on first use through `loadGlobalShortcut`, so a page that never
// registers one does not carry this module.

import { hostInternals, invoke } from './bridge';
import type { ShortcutState } from './transport';

export interface ShortcutEvent {
  shortcut: string;
  state: ShortcutState;
}

/** Carries the events of one registration to its handler. */
export class Channel<T> {
  onmessage: (message: T) => void;
  constructor(onmessage: (message: T) => void) {
    this.onmessage = onmessage;
  }
}

const channels = new Map<string, Channel<ShortcutEvent>>();

hostInternals.onShortcut((shortcut, state) => channels.get(shortcut)?.onmessage({ shortcut, state }));

const asList = (shortcuts: string | string[]): string[] => (Array.isArray(shortcuts) ? shortcuts : [shortcuts]);

export async function register(shortcuts: string | string[], handler: (event: ShortcutEvent) => void): Promise<void> {
  const list = asList(shortcuts);
  await invoke('plugin:global-shortcut|register', { shortcuts: list });
  const channel = new Channel(handler);
  for (const shortcut of list) channels.set(shortcut, channel);
}

export async function unregister(shortcuts: string | string[]): Promise<void> {
  const list = asList(shortcuts);
  await invoke('plugin:global-shortcut|unregister', { shortcuts: list });
  for (const shortcut of list) channels.delete(shortcut);
}

export async function unregisterAll(): Promise<void> {
  await invoke('plugin:global-shortcut|unregister_all', {});
  channels.clear();
}

export function isRegistered(shortcut: string): Promise<boolean> {
  return invoke<boolean>('plugin:global-shortcut|is_registered', { shortcut });
}
