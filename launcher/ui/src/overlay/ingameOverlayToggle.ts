// The overlay toggle of the main window: the first call opens the overlay over the game, later calls
// hide and show it. Loaded on first use, by the title bar's button or the system-wide hotkey.

import { invoke } from '../lib/bridge';
import { errorText, showToast } from '../lib/toast';
import { PhysicalPosition, PhysicalSize, WebviewWindow, type WebviewWindowOptions } from '../lib/window';
import { fallbackRect, normalizeRect, overlayUrl, type OverlayTargetRect } from './placement';

export const overlayLabel = 'qv-overlay';

type Rect = ReturnType<typeof normalizeRect>;

async function targetRect(): Promise<Rect> {
  return normalizeRect(await invoke<OverlayTargetRect>('get_overlay_target_rect').catch(() => fallbackRect));
}

/** The overlay window, or null; one that no longer answers is closed and counts as absent. */
async function existingOverlay(): Promise<{ window: WebviewWindow; visible: boolean } | null> {
  const window = await WebviewWindow.getByLabel(overlayLabel).catch(() => null);
  if (!window) return null;
  try {
    return { window, visible: await window.isVisible() };
  } catch {
    await window.close().catch(() => null);
    return null;
  }
}

// The game's rectangle is in the physical pixels of its own monitor, whose scale may not be this
// window's: the overlay is made in physical pixels, as every later toggle moves it.
const overlayOptions = (rect: Rect): WebviewWindowOptions => ({
  url: overlayUrl(globalThis.location.href),
  title: 'Pellisar оверлей',
  size: new PhysicalSize(rect.width, rect.height),
  position: new PhysicalPosition(rect.x, rect.y),
  decorations: false,
  transparent: true,
  alwaysOnTop: true,
  skipTaskbar: true,
  resizable: false,
  focus: true,
});

/** Opens the overlay and waits for the host to tell whether it could; a failure ends in a toast. */
async function createOverlay(rect: Rect): Promise<void> {
  const overlay = new WebviewWindow(overlayLabel);
  let settle = (_error?: string) => {};
  const settled = new Promise<void>((resolve) => {
    settle = (error) => {
      if (error !== undefined) showToast(`Оверлей: ${error || 'ошибка создания окна'}`);
      resolve();
    };
  });
  // Listening before asking, so that neither notice can pass unheard.
  const stops = await Promise.all([
    overlay.once('created', () => settle()),
    overlay.once('error', (notice) => settle(notice.error ?? '')),
  ]);
  new WebviewWindow(overlayLabel, overlayOptions(rect));
  await settled;
  stops.forEach((stop) => stop());
}

export async function toggleIngameOverlay(): Promise<void> {
  const first = await targetRect();
  const existing = await existingOverlay();
  if (!existing) return createOverlay(first);
  try {
    if (existing.visible) return await existing.window.hide();
    try {
      const rect = await targetRect();
      await existing.window.setSize(new PhysicalSize(rect.width, rect.height));
      await existing.window.setPosition(new PhysicalPosition(rect.x, rect.y));
    } catch {
      // The window keeps its last place.
    }
    await existing.window.show();
    await existing.window.setFocus();
  } catch (error) {
    showToast(`Оверлей: ${errorText(error)}`);
  }
}
