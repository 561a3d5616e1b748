// The overlay wears the main window's theme: the main window leaves a snapshot of it in local storage
// after every switch, and the overlay copies it onto its own root element.

import { invoke } from '../lib/bridge';
import { readStorage, storageKeys } from '../lib/storage';
import { applyTheme, defaultThemeId } from '../lib/themes/themes';

/** Applies the stored snapshot; false when there is none to apply. */
export function applyThemeSnapshot(): boolean {
  const text = readStorage(storageKeys.overlayTheme);
  if (!text) return false;
  let snapshot: Record<string, unknown>;
  try {
    snapshot = JSON.parse(text) as Record<string, unknown>;
  } catch {
    return false;
  }
  if (!snapshot || typeof snapshot !== 'object') return false;
  const root = document.documentElement;
  for (const [name, value] of Object.entries(snapshot)) {
    if (typeof value !== 'string') continue;
    if (name === 'className') root.setAttribute('class', value);
    else if (value) root.style.setProperty(name, value);
  }
  return true;
}

export async function applyOverlayTheme(): Promise<void> {
  if (applyThemeSnapshot()) return;
  try {
    const settings = await invoke('load_settings');
    await applyTheme(settings.theme || defaultThemeId, settings.background ?? '');
  } catch {
    document.documentElement.classList.add(`theme-${defaultThemeId}`);
  }
}
