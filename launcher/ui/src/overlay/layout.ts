// The overlay's board: which panels it shows, in which order, and how strongly it dims the game.
// Kept in local storage; whatever is found there is read defensively, since an older or a broken
// page may have written it.

import { storageKeys, writeStorage } from '../lib/storage';
import { isPanelKind, type PanelKind } from './catalogue';

export interface OverlayWidget {
  id: string;
  kind: PanelKind;
}

export interface OverlayLayout {
  backdropStrength: number;
  widgets: OverlayWidget[];
}

export const defaultBackdropStrength = 0.34;

export function newWidgetId(): string {
  if (typeof crypto !== 'undefined' && typeof crypto.randomUUID === 'function') return crypto.randomUUID();
  return `w_${Date.now()}_${Math.random().toString(36).slice(2, 9).padEnd(7, '0')}`;
}

export function defaultLayout(chatTabEnabled: boolean): OverlayLayout {
  const kinds: PanelKind[] = [
    'game_session',
    'game_stats',
    'clock_date',
    'tips_rotation',
    'overlay_hotkey',
    chatTabEnabled ? 'chat_feed' : 'launcher_meta',
  ];
  return { backdropStrength: defaultBackdropStrength, widgets: kinds.map((kind) => ({ id: newWidgetId(), kind })) };
}

/** Reads a stored layout text; anything unusable gives the default board. */
export function parseLayout(text: string | null, chatTabEnabled: boolean): OverlayLayout {
  if (text === null) return defaultLayout(chatTabEnabled);
  let stored: unknown;
  try {
    stored = JSON.parse(text);
  } catch {
    return defaultLayout(chatTabEnabled);
  }
  const record = stored as { widgets?: unknown; backdropStrength?: unknown } | null;
  if (!record || typeof record !== 'object' || !Array.isArray(record.widgets)) return defaultLayout(chatTabEnabled);
  const widgets = record.widgets.filter(
    (widget): widget is OverlayWidget =>
      typeof widget === 'object' && widget !== null && typeof widget.id === 'string' && isPanelKind(widget.kind),
  );
  if (widgets.length === 0) return defaultLayout(chatTabEnabled);
  const strength = record.backdropStrength;
  const backdropStrength =
    typeof strength === 'number' && strength >= 0 && strength <= 1 ? strength : defaultBackdropStrength;
  return { backdropStrength, widgets: widgets.map(({ id, kind }) => ({ id, kind })) };
}

export function loadLayout(chatTabEnabled: boolean): OverlayLayout {
  let text: string | null = null;
  try {
    text = window.localStorage.getItem(storageKeys.overlayLayout);
  } catch {
    // Unreadable storage counts as none.
  }
  return parseLayout(text, chatTabEnabled);
}

/** A failed write is ignored: the board stays as it is shown and is written again at the next change. */
export function saveLayout(layout: OverlayLayout): void {
  writeStorage(storageKeys.overlayLayout, JSON.stringify(layout));
}

export function withPanel(layout: OverlayLayout, kind: PanelKind): OverlayLayout {
  if (layout.widgets.some((widget) => widget.kind === kind)) return layout;
  return { ...layout, widgets: [...layout.widgets, { id: newWidgetId(), kind }] };
}

export function withoutPanel(layout: OverlayLayout, id: string): OverlayLayout {
  return { ...layout, widgets: layout.widgets.filter((widget) => widget.id !== id) };
}

/** The window-wide dimming over the game, from `strength` between 0 and 1. */
export function backdropGradient(strength: number): string {
  const alpha = (base: number, range: number) => +(base + range * strength).toFixed(3);
  return (
    `linear-gradient(165deg, rgba(14, 20, 32, ${alpha(0.12, 0.28)}) 0%, ` +
    `rgba(6, 10, 18, ${alpha(0.18, 0.38)}) 45%, rgba(4, 8, 14, ${alpha(0.22, 0.42)}) 100%)`
  );
}
