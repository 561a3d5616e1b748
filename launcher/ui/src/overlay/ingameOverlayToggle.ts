// The overlay toggle of the main window: the first call opens the overlay over the game, later calls
// hide and show it. Loaded on first use, by the title bar's button or the system-wide hotkey.

import { invoke } from '../lib/bridge';
import { errorText, showToast } from '../lib/toast';
import { PhysicalPosition, PhysicalSize, WebviewWindow } from '../lib/window';
import { fallbackRect, normalizeRect, overlayUrl, type OverlayTargetRect } from './placement';

export const overlayLabel = 'qv-overlay';

async function targetRect() {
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

function createOverlay(rect: { x: number; y: number; width: number; height: number }): Promise<void> {
  return new Promise((resolve) => {
    const window = new WebviewWindow(overlayLabel);
    const settle = (error?: string) => {
      stops.forEach((stop) => void stop.then((unlisten) => unlisten()));
      if (error !== undefined) showToast(`Оверлей: ${error || 'ошибка создания окна'}`);
      resolve();
    };
    const stops = [
      window.once('created', () => settle()),
      window.once('error', (notice) => settle(notice.error ?? '')),
    ];
    // Listening first, so that neither notice can pass unheard.
    void Promise.all(stops).then(
      () =>
        new WebviewWindow(overlayLabel, {
          url: overlayUrl(globalThis.location.href),
          title: 'Pellisar оверлей',
          ...rect,
          decorations: false,
          transparent: true,
          alwaysOnTop: true,
          skipTaskbar: true,
          resizable: false,
          focus: true,
        }),
    );
  });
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
