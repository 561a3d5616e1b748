// Where the overlay sits: over the game's window, else over the primary monitor.

export interface OverlayTargetRect {
  x: number;
  y: number;
  width: number;
  height: number;
  source: string;
}

export interface GameOverlayStats {
  sessions: number;
  instance_ids: string[];
  memory_used_mb: number;
  cpu_percent_total: number;
  pids: number[];
}

export const fallbackRect: OverlayTargetRect = { x: 0, y: 0, width: 1280, height: 720, source: 'fallback' };

// Smaller than this, the board has no room for one panel.
export const smallestWidth = 320;
export const smallestHeight = 240;

function whole(value: unknown): number | null {
  return typeof value === 'number' && Number.isFinite(value) ? Math.trunc(value) : null;
}

/** Whole physical pixels, at least the smallest size; a missing or zero size takes the fallback's. */
export function normalizeRect(rect: Partial<OverlayTargetRect>): {
  x: number;
  y: number;
  width: number;
  height: number;
} {
  const size = (value: unknown, fallback: number, smallest: number) => Math.max(smallest, whole(value) || fallback);
  return {
    x: whole(rect.x) ?? 0,
    y: whole(rect.y) ?? 0,
    width: size(rect.width, fallbackRect.width, smallestWidth),
    height: size(rect.height, fallbackRect.height, smallestHeight),
  };
}

export function sourceLabel(source: string): string {
  if (source === 'game') return 'окно Minecraft';
  if (source === 'monitor') return 'основной монитор';
  return 'запасной режим';
}

/** The overlay's address: this page with `overlay=1`, its other query keys kept and no fragment. */
export function overlayUrl(current: string): string {
  const url = new URL(current);
  url.hash = '';
  url.searchParams.set('overlay', '1');
  return url.toString();
}
