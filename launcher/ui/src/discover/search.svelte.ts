// The search of the content browser: what is asked, of which platform, and the page of hits shown.

import { invoke } from '../lib/bridge';
import type { InstanceConfig, SearchHit, SearchRequest } from '../lib/types';
import { loaderFree, pageCount, type ContentType, type Provider } from './catalog';

export type KeyProblem = 'curseforge_no_api_key' | 'curseforge_forbidden';

const searchCommands = {
  modrinth: 'search_modrinth',
  curseforge: 'search_curseforge',
  hybrid: 'search_hybrid',
} as const;

/** How long typing may pause before the search starts. */
export const typingPause = 500;

function instanceLoader(instance: InstanceConfig | null): string {
  const loader = instance?.loader ?? '';
  return loader === 'vanilla' ? '' : loader;
}

export class DiscoverSearch {
  query = $state('');
  type = $state<ContentType>('mod');
  gameVersion = $state('');
  loader = $state('');
  categories = $state<string[]>([]);
  page = $state(0);
  pageField = $state('1');
  sort = $state('relevance');
  descending = $state(true);
  provider = $state<Provider>('modrinth');
  hybridAllowed = $state(false);

  hits = $state<SearchHit[]>([]);
  total = $state(0);
  searching = $state(false);
  keyProblem = $state<KeyProblem | null>(null);
  /** Whether the last search failed; its reason goes to the log alone. */
  failed = $state(false);
  /** Whether any search has ended yet, so that "nothing found" is not said before the first. */
  ended = $state(false);

  instance = $state<InstanceConfig | null>(null);

  #timer: ReturnType<typeof setTimeout> | null = null;
  // Answers can overtake one another; only the answer to the newest request is shown.
  #newest = 0;

  get pages(): number {
    return pageCount(this.total);
  }

  async loadProvider(): Promise<void> {
    try {
      const settings = await invoke('load_settings');
      const stored = settings.mod_provider;
      this.provider = stored === 'curseforge' || stored === 'hybrid' ? stored : 'modrinth';
      this.hybridAllowed = settings.hybrid_provider_enabled === true;
    } catch {
      // Modrinth alone, as at first start.
    }
  }

  /** The instance content is added to; its game and loader become the filters. */
  setInstance(instance: InstanceConfig | null): void {
    const changed = instance?.id !== this.instance?.id;
    this.instance = instance;
    if (!changed) return;
    if (instance) {
      this.gameVersion = instance.game_version ?? '';
      this.loader = instanceLoader(instance);
    }
    this.#typeOrInstanceChanged(instance && this.type === 'modpack' ? 'mod' : this.type);
  }

  /** Another kind of content; the caller searches its first page at once. */
  setType(type: ContentType): void {
    this.#typeOrInstanceChanged(this.instance && type === 'modpack' ? 'mod' : type);
  }

  #typeOrInstanceChanged(type: ContentType): void {
    this.type = type;
    this.categories = [];
    this.page = 0;
    this.pageField = '1';
    this.loader = loaderFree.has(type) ? '' : this.instance ? instanceLoader(this.instance) : this.loader;
  }

  toggleCategory(category: string): void {
    this.categories = this.categories.includes(category)
      ? this.categories.filter((chosen) => chosen !== category)
      : [...this.categories, category];
    this.changed();
  }

  /** Any change of what is asked: search again from the first page once typing pauses. */
  changed(): void {
    if (this.type === 'custom') return;
    this.stop();
    this.#timer = setTimeout(() => {
      this.#timer = null;
      this.page = 0;
      this.pageField = '1';
      void this.run();
    }, typingPause);
  }

  goToPage(page: number): void {
    const target = Math.min(Math.max(0, page), this.pages - 1);
    this.pageField = String(target + 1);
    if (target === this.page || this.type === 'custom') return;
    this.page = target;
    void this.run();
  }

  /** Enter in the page field: anything unreadable or too small is the first page, too large the last. */
  submitPageField(): void {
    const typed = Number.parseInt(this.pageField, 10);
    this.goToPage(Number.isNaN(typed) || typed < 1 ? 0 : typed - 1);
  }

  /** Leaving the page field: an unreadable value puts the shown page back. */
  leavePageField(): void {
    const typed = Number.parseInt(this.pageField, 10);
    if (Number.isNaN(typed) || typed < 1) this.pageField = String(this.page + 1);
    else this.goToPage(typed - 1);
  }

  stop(): void {
    if (this.#timer) clearTimeout(this.#timer);
    this.#timer = null;
  }

  request(): SearchRequest {
    return {
      query: this.query.trim(),
      projectType: this.type === 'custom' ? 'mod' : this.type,
      gameVersion: this.gameVersion.trim(),
      loader: this.loader,
      categories: [...this.categories],
      page: this.page,
      sort: this.sort,
      sortDesc: this.descending,
    };
  }

  async run(): Promise<void> {
    const ticket = ++this.#newest;
    const provider = this.provider;
    const request = this.request();
    this.searching = true;
    this.keyProblem = null;
    try {
      const answer = await invoke(searchCommands[provider], request);
      if (ticket !== this.#newest) return;
      let hits = answer.hits ?? [];
      let total = answer.total_hits ?? 0;
      // CurseForge matches loosely; a query keeps only hits that name it, and the page counts itself.
      const wanted = request.query.toLowerCase();
      if (provider !== 'modrinth' && wanted) {
        hits = hits.filter((hit) =>
          [hit.title, hit.author].some((text) => (text ?? '').toLowerCase().includes(wanted)),
        );
        total = hits.length;
      }
      this.hits = hits;
      this.total = total;
      this.failed = false;
      this.keyProblem =
        answer.error === 'curseforge_no_api_key' || answer.error === 'curseforge_forbidden' ? answer.error : null;
    } catch (error) {
      console.warn('[discover] search', error);
      if (ticket === this.#newest) this.failed = true;
    } finally {
      if (ticket === this.#newest) {
        this.searching = false;
        this.ended = true;
      }
    }
  }
}
