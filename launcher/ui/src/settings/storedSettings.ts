// A settings page edits its own copy of the record, but the file has other writers meanwhile: the back
// end counts activity and remembers servers, the theme editor stores its list, the Java commands their
// defaults. So a page never saves its copy whole: it lays the fields it owns over the file as it is now.

import { invoke } from '../lib/bridge';
import type { LauncherSettings } from '../lib/types';

export type SettingsKey = keyof LauncherSettings;

/**
 * Stores `copy`'s values of `keys` over a freshly loaded record and answers what was stored. A field the
 * page holds no value for (an emptied number field reads as null) keeps the stored value: the record
 * has no null for it, and one would refuse the whole save. An empty CurseForge key keeps the stored one
 * (it reads as empty while the key store cannot be read) unless `clearCurseforgeKey` says the user
 * emptied the field.
 */
export async function saveOwnFields(
  copy: { [K in SettingsKey]?: LauncherSettings[K] | null },
  keys: readonly SettingsKey[],
  { clearCurseforgeKey = false }: { clearCurseforgeKey?: boolean } = {},
): Promise<LauncherSettings> {
  const stored = await invoke('load_settings');
  const changed: Record<string, unknown> = { ...stored };
  for (const key of keys) {
    const value = copy[key];
    if (value === null || value === undefined || (typeof value === 'number' && !Number.isFinite(value))) continue;
    changed[key] = value;
  }
  const settings = changed as unknown as LauncherSettings;
  await invoke('save_settings', clearCurseforgeKey ? { settings, clearCurseforgeKey } : { settings });
  return changed as unknown as LauncherSettings;
}

/** A theme or background choice takes effect at once; storing it is best effort. */
export async function storeLook(theme: string, background: string): Promise<void> {
  try {
    await saveOwnFields({ theme, background }, ['theme', 'background']);
  } catch {
    // The choice stays on screen; the next save of the page stores it again.
  }
}
