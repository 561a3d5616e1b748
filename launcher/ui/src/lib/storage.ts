// Local-storage keys that more than one page uses. The main and the overlay window share one origin,
// so one window's writes are the other's reads.

export const storageKeys = {
  /** The theme last applied in the main window, mirrored by the overlay. */
  overlayTheme: 'qv_overlay_theme_v1',
  /** Where earlier versions kept the web service's token in the clear; read once and removed. */
  socialAccessToken: 'qv_social_access_token',
  /** The conversation last opened in the main window. */
  overlayChatActiveCid: 'qv_overlay_chat_active_cid',
  /** The overlay's layout. */
  overlayLayout: 'qv_overlay_layout_v2',
} as const;

export type StorageKey = (typeof storageKeys)[keyof typeof storageKeys];

/** The stored text, or null when it is missing or storage cannot be read. */
export function readStorage(key: StorageKey): string | null {
  try {
    return window.localStorage.getItem(key);
  } catch {
    return null;
  }
}

/** Stores a text; false when storage is disabled or full, which each key's owner treats in its own way. */
export function writeStorage(key: StorageKey, value: string): boolean {
  try {
    window.localStorage.setItem(key, value);
    return true;
  } catch {
    return false;
  }
}

/** Removes a stored text; storage that cannot be written keeps what it has. */
export function removeStorage(key: StorageKey): void {
  try {
    window.localStorage.removeItem(key);
  } catch {
    // Nothing to do: the key's readers treat what they find as they always would.
  }
}
