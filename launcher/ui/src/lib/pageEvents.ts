// Events that stay inside one page: dispatched on its window object, never sent to other windows.

export interface PageEvents {
  /** A text to show as a toast. */
  qv_toast: string;
  /** A theme was just applied, with its background picture. */
  qv_theme: { theme: string; bg: string };
  /** An address to show in the page viewer. */
  qv_open_url: { url: string };
}

export type PageEventName = keyof PageEvents;

export function sendPageEvent<E extends PageEventName>(name: E, detail: PageEvents[E]): void {
  window.dispatchEvent(new CustomEvent(name, { detail }));
}

/** Hears a page event; returns the function that stops hearing it. */
export function onPageEvent<E extends PageEventName>(name: E, handler: (detail: PageEvents[E]) => void): () => void {
  const listener = (event: Event) => handler((event as CustomEvent<PageEvents[E]>).detail);
  window.addEventListener(name, listener);
  return () => window.removeEventListener(name, listener);
}
