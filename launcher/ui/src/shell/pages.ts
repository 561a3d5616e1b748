// The pages behind the tabs, the home page aside, come with their code when first shown: the window's
// first picture needs none of it. Each loads once; a later visit finds it in hand.

function once<T>(load: () => Promise<T>): () => Promise<T> {
  let loading: Promise<T> | null = null;
  return () => {
    loading ??= load().catch((error: unknown) => {
      // A failed load is tried again on the next visit.
      loading = null;
      throw error;
    });
    return loading;
  };
}

export const pages = {
  news: once(() => import('../news/NewsPage.svelte')),
  discover: once(() => import('../discover/DiscoverPage.svelte')),
  library: once(() => import('../library/LibraryPage.svelte')),
  skins: once(() => import('../skins/SkinsPage.svelte')),
  settings: once(() => import('../settings/SettingsPage.svelte')),
  advanced: once(() => import('../settings/AdvancedPage.svelte')),
  account: once(() => import('../account/AccountPage.svelte')),
  chat: once(() => import('../chat/ChatClient.svelte')),
};
