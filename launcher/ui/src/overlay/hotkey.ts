// The system-wide hotkey that toggles the overlay. One page-wide registration: each call replaces
// the previous one, so a changed combination never leaves the old one grabbed.

import { loadGlobalShortcut } from '../lib/shortcuts';
import { errorText, showToast } from '../lib/toast';

export const defaultOverlayHotkey = 'Alt+Backquote';

export const loadOverlayToggle = () => import('./ingameOverlayToggle');

let registered: string | null = null;
// Settings loads overlap (two saves in a row, a save while the first load still runs), and two
// registrations under way at once would both find nothing registered and grab the same keys twice.
let turns: Promise<void> = Promise.resolve();

export function registerOverlayHotkey(enabled: boolean, hotkey: string): Promise<void> {
  turns = turns.then(() => replaceRegistration(enabled, hotkey));
  return turns;
}

async function replaceRegistration(enabled: boolean, hotkey: string): Promise<void> {
  try {
    const shortcuts = await loadGlobalShortcut();
    if (registered !== null) {
      const previous = registered;
      registered = null;
      await shortcuts.unregister(previous).catch(() => null);
    }
    if (!enabled) return;
    const accelerator = hotkey.trim() || defaultOverlayHotkey;
    await shortcuts.register(accelerator, (event) => {
      if (event.state === 'Pressed') void loadOverlayToggle().then(({ toggleIngameOverlay }) => toggleIngameOverlay());
    });
    registered = accelerator;
  } catch (error) {
    showToast(`Горячая клавиша оверлея: ${errorText(error)}`);
    console.warn('[overlay] hotkey registration failed', error);
  }
}
