// What the chat journeys share: one chat service in the doubles, and players, each a launcher with
// a home of its own, its pages in a browser context of their own, signed in or not.
//
//   const place = await chatBench(browser);         // or chatBench(browser, { game: gameWorld(...) })
//   const ann = await place.player('ann');          // a user of the service, and her launcher
//   await ann.signIn();                              // through the sign-in form
//   await ann.restart();                             // the same home, a new program and page
//   await place.dispose();

import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import type { Browser, BrowserContext, Page } from 'playwright-core';
import { Bridge, offlineServices } from './bridge';
import type { ChatUser } from './doubles/chat.js';
import type { GameWorld } from './doubles/game-files.js';
import { startDoubles, type Doubles } from './doubles/server.js';
import { webSite, type WebSite } from './doubles/webservice.js';
import { backendPath, Headless } from './headless';
import { testJava } from './stand-in-game';

export class ChatPlayer {
  readonly home = mkdtempSync(path.join(tmpdir(), 'pellisar-chat-'));
  bridge!: Bridge;
  context!: BrowserContext;
  page!: Page;

  constructor(
    readonly place: ChatBench,
    readonly user: ChatUser,
    readonly password: string,
  ) {}

  get launcher(): Headless {
    return this.bridge.headless;
  }

  async open(viewport = { width: 800, height: 600 }): Promise<Page> {
    const services = path.join(this.home, 'services.json');
    const table = { ...(await offlineServices()), ...(this.place.gameServices ?? {}), ...this.place.site.services() };
    writeFileSync(services, JSON.stringify({ ...table, server_status: this.place.site.base }));
    const launcher = Headless.start({ home: this.home, env: { PELLISAR_SERVICES: backendPath(services) } });
    const settings = await launcher.invoke<Record<string, unknown>>('load_settings');
    const java = this.place.gameServices ? { custom_java_path: backendPath(testJava()) } : {};
    await launcher.invoke('save_settings', { settings: { ...settings, show_friends_chat_tab: true, ...java } });
    this.bridge = await Bridge.start({ headless: launcher });
    this.context = await this.place.browser.newContext({ viewport });
    await this.context.grantPermissions(['clipboard-read', 'clipboard-write', 'microphone', 'notifications']);
    this.page = await this.context.newPage();
    await this.page.goto(this.bridge.url);
    await this.page.getByRole('tab', { name: 'Чат' }).click();
    return this.page;
  }

  async signIn(): Promise<void> {
    const form = this.page.getByRole('form', { name: 'Вход' });
    await form.getByLabel('Логин').fill(this.user.handle);
    await form.getByLabel('Пароль').fill(this.password);
    await form.getByRole('button', { name: 'Войти' }).click();
    await this.page.getByRole('button', { name: 'Выйти' }).waitFor();
  }

  /** Ends the program and the page, keeping the home, and starts both again. */
  async restart(): Promise<Page> {
    await this.#close();
    return this.open();
  }

  async #close(): Promise<void> {
    await this.context?.close();
    await this.bridge?.close();
  }

  async dispose(): Promise<void> {
    await this.#close();
    rmSync(this.home, { recursive: true, force: true });
  }
}

export class ChatBench {
  readonly players: ChatPlayer[] = [];

  /**
   * @param gameServices the addresses of a game world that every player's launcher installs from,
   *   whose game runs on the test's Java; none when the players never start a game.
   */
  constructor(
    readonly browser: Browser,
    readonly doubles: Doubles,
    readonly site: WebSite,
    readonly gameServices: Record<string, string> | null = null,
  ) {}

  /** A user of the service with a launcher of her own, its chat tab open and signed out. */
  async player(handle: string, displayName = handle): Promise<ChatPlayer> {
    const password = `pw-${handle}`;
    const user = this.site.chat.addUser({ handle, password, display_name: displayName });
    const player = new ChatPlayer(this, user, password);
    this.players.push(player);
    await player.open();
    return player;
  }

  async dispose(): Promise<void> {
    for (const player of this.players) await player.dispose();
    await this.doubles.close();
  }
}

export async function chatBench(browser: Browser, options: { game?: GameWorld } = {}): Promise<ChatBench> {
  const doubles = await startDoubles();
  const game = options.game?.services(doubles.scenario(options.game.routes).base) ?? null;
  return new ChatBench(browser, doubles, webSite(doubles.origin), game);
}
