// What the opener and dialog plugins do on the page: links meant for a new window open in the
// system's handler, and the browser's alert and confirm become the system's message boxes.

import { invoke } from '../../../launcher/ui/src/lib/bridge';

const openedSchemes = ['http:', 'https:', 'mailto:', 'tel:'];

/** The address a click should hand to the system, or null when the view keeps the click. */
function linkToOpen(event: MouseEvent): string | null {
  if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) return null;
  const link = event.target instanceof Element ? event.target.closest('a') : null;
  if (!link?.href || !(link.target === '_blank' || event.ctrlKey || event.shiftKey)) return null;
  try {
    return openedSchemes.includes(new URL(link.href).protocol) ? link.href : null;
  } catch {
    return null;
  }
}

export function installPagePlugins(page: Window): void {
  page.addEventListener('click', (event) => {
    const url = linkToOpen(event);
    if (url === null) return;
    event.preventDefault();
    invoke('plugin:opener|open_url', { url }).catch(() => null);
  });
  // Neither waits for the user: alert does not block the page, and confirm answers a promise.
  page.alert = (message?: unknown) =>
    void invoke('plugin:dialog|message', { message: String(message ?? '') }).catch(() => null);
  (page as { confirm: (message?: unknown) => unknown }).confirm = (message?: unknown) =>
    invoke<boolean>('plugin:dialog|confirm', { message: String(message ?? '') });
}
