// The overlay page's state: its layout and what it polls from the back end and the web service.
// The page script owns the timers; this class only knows how to refresh each part.

import { invoke } from '../lib/bridge';
import type { InstanceConfig } from '../lib/types';
import type { PanelKind } from './catalogue';
import { defaultLayout, loadLayout, saveLayout, withoutPanel, withPanel, type OverlayLayout } from './layout';
import { normalizeRect, type GameOverlayStats, type OverlayTargetRect } from './placement';
import { bearer, listIn, readChatToken, webServiceBase } from './webService';

/** What the board needs of its own window; the page gives the host's window, the tests a stand-in. */
export interface OwnWindow {
  place(rect: { x: number; y: number; width: number; height: number }): Promise<void>;
}

export class OverlayBoard {
  layout = $state<OverlayLayout>(loadLayout(false));
  pickerOpen = $state(false);
  chatTabEnabled = $state(false);
  apiBase = $state(webServiceBase(''));

  running = $state(false);
  rectSource = $state('');
  stats = $state<GameOverlayStats | null>(null);
  apiPingMs = $state<number | null>(null);
  friendsCount = $state(0);
  conversationsCount = $state(0);
  instances = $state<InstanceConfig[]>([]);
  rotation = $state(0);
  tick = $state(0);

  // Where the window was last put; the window manager hears of a move only when the game has moved.
  #placed = '';

  constructor(private readonly window: OwnWindow) {}

  async loadSettings(): Promise<void> {
    try {
      const settings = await invoke('load_settings');
      this.chatTabEnabled = Boolean(settings.show_friends_chat_tab);
      this.apiBase = webServiceBase(settings.pellisar_api_base_url);
    } catch {
      this.chatTabEnabled = false;
    }
    this.layout = loadLayout(this.chatTabEnabled);
  }

  /** Keeps the window over the game and takes the game's statistics; every failure waits for the next turn. */
  async refreshFrame(): Promise<void> {
    await Promise.all([
      invoke<OverlayTargetRect>('get_overlay_target_rect')
        .then(async (rect) => {
          this.rectSource = rect.source;
          const place = normalizeRect(rect);
          const key = JSON.stringify(place);
          if (key === this.#placed) return;
          await this.window.place(place);
          this.#placed = key;
        })
        .catch(() => null),
      invoke<GameOverlayStats>('get_game_overlay_stats').then(
        (stats) => (this.stats = stats),
        () => (this.stats = null),
      ),
      invoke<boolean>('is_game_session_running').then(
        (running) => (this.running = running),
        () => (this.running = false),
      ),
    ]);
  }

  /** Times the web service and, signed in with the chat on, counts friends and conversations. */
  async probeWebService(): Promise<void> {
    const token = await readChatToken();
    const signedIn = token !== '' && this.chatTabEnabled;
    const base = this.apiBase;
    const started = performance.now();
    try {
      const me = await fetch(`${base}/api/v1/me`, signedIn ? { headers: bearer(token) } : {});
      this.apiPingMs = Math.round(performance.now() - started);
      if (signedIn && me.ok) {
        const friends = await this.#count(base, 'friends', token);
        if (friends !== null) this.friendsCount = friends;
        const conversations = await this.#count(base, 'conversations', token);
        if (conversations !== null) this.conversationsCount = conversations;
      }
    } catch {
      this.apiPingMs = null;
    }
    await invoke('get_instances').then(
      (instances) => (this.instances = instances.slice(0, 8)),
      () => (this.instances = []),
    );
  }

  /** The length of one list, or null when the service refused it; a failed request throws. */
  async #count(base: string, key: 'friends' | 'conversations', token: string): Promise<number | null> {
    const answer = await fetch(`${base}/api/v1/${key}`, { headers: bearer(token) });
    if (!answer.ok) return null;
    return listIn(await answer.json(), key).length;
  }

  add(kind: PanelKind): void {
    if (this.layout.widgets.some((widget) => widget.kind === kind)) return;
    this.#change(withPanel(this.layout, kind));
    this.pickerOpen = false;
  }

  remove(id: string): void {
    this.#change(withoutPanel(this.layout, id));
  }

  reset(): void {
    this.#change(defaultLayout(this.chatTabEnabled));
    this.pickerOpen = false;
  }

  setBackdrop(percent: number): void {
    this.#change({ ...this.layout, backdropStrength: percent / 100 });
  }

  #change(layout: OverlayLayout): void {
    this.layout = layout;
    saveLayout(layout);
  }
}
