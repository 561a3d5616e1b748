// The global-shortcut functions live in their own module, fetched the first time a page needs them.
export const loadGlobalShortcut = () => import('./globalShortcut');
