// Shows the built pages in a browser, wired to one headless program: a server on 127.0.0.1 serves
// launcher/ui/dist, gives every page the host channel the window host would give it, forwards the
// page's commands to the program and its answers and events back.
//
// The channel: each page load opens an event stream (/__host/events) that carries every message
// host -> page, and posts each page -> host message to /__host/post. Commands of the host itself
// ("plugin:…") are answered here, as far as a browser without windows of its own can: events go to
// every page, windows are a table of labels, the opener and the shortcuts are recorded.

import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { readFile, stat } from 'node:fs/promises';
import { createServer, type IncomingMessage, type Server, type ServerResponse } from 'node:http';
import type { AddressInfo } from 'node:net';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { closedOrigin } from './doubles/control.js';
import { backendPath, Headless, localPath, repositoryRoot, type Answer } from './headless';

const contentTypes: Record<string, string> = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.json': 'application/json',
  '.svg': 'image/svg+xml',
  '.png': 'image/png',
  '.jpg': 'image/jpeg',
  '.jpeg': 'image/jpeg',
  '.gif': 'image/gif',
  '.webp': 'image/webp',
  '.woff2': 'font/woff2',
};

export interface BridgeWindow {
  label: string;
  visible: boolean;
  options: Record<string, unknown>;
}

export interface Opened {
  kind: 'url' | 'path';
  target: string;
}

/** One loaded page: its window label and its event stream. */
interface Connection {
  label: string;
  stream: ServerResponse | null;
  /** Messages for a page whose stream is not open yet. */
  waiting: string[];
}

type HostCommand = (args: Record<string, unknown>, connection: Connection) => unknown;

/** A refusal of a host command, answered to the page as its error text. */
class Refusal extends Error {}

/**
 * Every outside address of the build's services table turned to a loopback port that refuses, so
 * that pages which reach out by themselves (the home page does at once) never leave this machine.
 * A test puts the services it plays on top.
 */
export async function offlineServices(): Promise<Record<string, string>> {
  const table = JSON.parse(readFileSync(path.join(repositoryRoot, 'launcher/services.json'), 'utf8')) as Record<
    string,
    unknown
  >;
  const closed = await closedOrigin();
  return Object.fromEntries(
    Object.entries(table)
      .filter(([, value]) => typeof value === 'string' && /^https?:/.test(value))
      .map(([key]) => [key, closed]),
  );
}

// The addresses the window host hands the pages, from the program's services; a page never reaches the
// build's real addresses from a journey, so one that is not in the table stays empty.
function pageAddresses(services: Record<string, unknown>): Record<string, string> {
  const text = (name: string) => (typeof services[name] === 'string' ? (services[name] as string) : '');
  return { modrinth_api: text('modrinth_api'), avatar_service: text('avatar_service') };
}

export interface BridgeOptions {
  dist?: string;
  headless?: Headless;
}

export class Bridge {
  readonly headless: Headless;
  readonly windows = new Map<string, BridgeWindow>([['main', { label: 'main', visible: true, options: {} }]]);
  readonly opened: Opened[] = [];
  readonly shortcuts = new Set<string>();
  /** Every command a page invoked, in the order they arrived. */
  readonly calls: { label: string; command: string; args: Record<string, unknown> }[] = [];
  readonly #dist: string;
  readonly #server: Server;
  readonly #connections = new Map<string, Connection>();
  readonly #stopEvents: () => void;
  #origin = '';
  /** The services file of a program the bridge started itself. */
  #folder: string | undefined;

  private constructor(options: BridgeOptions) {
    this.#dist = options.dist ?? path.join(repositoryRoot, 'launcher/ui/dist');
    this.headless = options.headless ?? Headless.start();
    this.#stopEvents = this.headless.events.subscribe(({ event, payload }) => this.broadcast(event, payload));
    this.#server = createServer((request, response) => {
      this.#route(request, response).catch((error: unknown) => {
        console.error('[bridge]', error);
        if (!response.headersSent) response.writeHead(500).end(String(error));
      });
    });
  }

  static async start(options: BridgeOptions = {}): Promise<Bridge> {
    let folder: string | undefined;
    if (!options.headless) {
      folder = mkdtempSync(path.join(tmpdir(), 'pellisar-bridge-'));
      const services = path.join(folder, 'services.json');
      writeFileSync(services, JSON.stringify(await offlineServices()));
      options = { ...options, headless: Headless.start({ env: { PELLISAR_SERVICES: backendPath(services) } }) };
    }
    const bridge = new Bridge(options);
    bridge.#folder = folder;
    await new Promise<void>((resolve) => bridge.#server.listen(0, '127.0.0.1', resolve));
    bridge.#origin = `http://127.0.0.1:${(bridge.#server.address() as AddressInfo).port}`;
    return bridge;
  }

  /** The main window's page; the overlay window is the same page with `?overlay=1`. */
  get url(): string {
    return `${this.#origin}/index.html`;
  }

  /** Sends an event to every page, as the host sends the back end's events. */
  broadcast(event: string, payload: unknown): void {
    const text = JSON.stringify({ kind: 'event', event, payload });
    for (const connection of this.#connections.values()) this.#send(connection, text);
  }

  /** Presses or releases a registered global shortcut. */
  pressShortcut(shortcut: string, state: 'Pressed' | 'Released' = 'Pressed'): void {
    const text = JSON.stringify({ kind: 'shortcut', shortcut, state });
    for (const connection of this.#connections.values()) this.#send(connection, text);
  }

  async close(): Promise<void> {
    this.#stopEvents();
    for (const connection of this.#connections.values()) connection.stream?.end();
    this.#server.closeAllConnections();
    await new Promise<void>((resolve) => this.#server.close(() => resolve()));
    await this.headless.dispose();
    if (this.#folder) rmSync(this.#folder, { recursive: true, force: true });
  }

  readonly #hostCommands: Record<string, HostCommand> = {
    'plugin:event|emit': ({ event, payload }) => {
      this.broadcast(String(event), payload ?? null);
      return null;
    },
    'plugin:window|get_all_windows': () => [...this.windows.keys()],
    'plugin:webview|create_webview_window': ({ label, options }) => {
      const name = String(label);
      if (this.windows.has(name)) throw new Refusal(`a window with label \`${name}\` already exists`);
      const created = { label: name, visible: (options as { visible?: boolean })?.visible !== false };
      this.windows.set(name, { ...created, options: (options ?? {}) as Record<string, unknown> });
      queueMicrotask(() => this.broadcast('pellisar://window-created', { label: name }));
      return null;
    },
    'plugin:window|show': (args) => this.#setVisible(args, true),
    'plugin:window|hide': (args) => this.#setVisible(args, false),
    'plugin:window|close': (args) => {
      this.#window(args);
      this.windows.delete(String(args.label));
      return null;
    },
    'plugin:window|set_focus': (args) => (this.#window(args), null),
    'plugin:window|set_size': (args) => (this.#window(args), null),
    'plugin:window|set_position': (args) => (this.#window(args), null),
    'plugin:window|is_visible': (args) => this.#window(args).visible,
    'plugin:opener|open_url': ({ url }) => (this.opened.push({ kind: 'url', target: String(url) }), null),
    'plugin:opener|open_path': ({ path: target }) => (this.opened.push({ kind: 'path', target: String(target) }), null),
    'plugin:global-shortcut|register': ({ shortcuts }) => {
      for (const shortcut of shortcuts as string[]) this.shortcuts.add(shortcut);
      return null;
    },
    'plugin:global-shortcut|unregister': ({ shortcuts }) => {
      for (const shortcut of shortcuts as string[]) this.shortcuts.delete(shortcut);
      return null;
    },
    'plugin:global-shortcut|is_registered': ({ shortcut }) => this.shortcuts.has(String(shortcut)),
  };

  #window(args: Record<string, unknown>): BridgeWindow {
    const found = this.windows.get(String(args.label));
    if (!found) throw new Refusal(`window not found: ${String(args.label)}`);
    return found;
  }

  #setVisible(args: Record<string, unknown>, visible: boolean): null {
    this.#window(args).visible = visible;
    return null;
  }

  async #route(request: IncomingMessage, response: ServerResponse): Promise<void> {
    const url = new URL(request.url ?? '/', this.#origin);
    if (url.pathname === '/__host/channel.js') return this.#serveChannel(url, response);
    if (url.pathname === '/__host/events') return this.#openStream(url, request, response);
    if (url.pathname === '/__host/post' && request.method === 'POST') return this.#receive(url, request, response);
    if (url.pathname.startsWith('/__asset/')) {
      const file = localPath(decodeURIComponent(url.pathname.slice('/__asset/'.length)));
      return this.#serveFile(file, response);
    }
    const relative = path.normalize(decodeURIComponent(url.pathname)).replace(/^([/\\])+/, '');
    const file = path.join(this.#dist, relative || 'index.html');
    if (!file.startsWith(this.#dist)) return void response.writeHead(403).end();
    if (file.endsWith('.html')) return this.#servePage(file, url, response);
    return this.#serveFile(file, response);
  }

  async #servePage(file: string, url: URL, response: ServerResponse): Promise<void> {
    const label = url.searchParams.get('overlay') === '1' ? 'qv-overlay' : 'main';
    const html = await readFile(file, 'utf8');
    // First in the head, so the channel exists before the page's module script runs.
    const channel = `<script src="/__host/channel.js?label=${encodeURIComponent(label)}"></script>`;
    response
      .writeHead(200, { 'content-type': contentTypes['.html']! })
      .end(html.replace('<head>', `<head>\n    ${channel}`));
  }

  async #serveFile(file: string, response: ServerResponse): Promise<void> {
    const found = await stat(file).catch(() => null);
    if (!found?.isFile()) return void response.writeHead(404).end();
    const type = contentTypes[path.extname(file).toLowerCase()] ?? 'application/octet-stream';
    response.writeHead(200, { 'content-type': type }).end(await readFile(file));
  }

  #serveChannel(url: URL, response: ServerResponse): void {
    const label = JSON.stringify(url.searchParams.get('label') ?? 'main');
    const script = `(() => {
  const connection = crypto.randomUUID();
  const waiting = [];
  let receive = null;
  const events = new EventSource('/__host/events?connection=' + connection + '&label=' + encodeURIComponent(${label}));
  events.onmessage = (message) => (receive ? receive(message.data) : waiting.push(message.data));
  window.__PELLISAR_IPC__ = {
    post(text) {
      fetch('/__host/post?connection=' + connection + '&label=' + encodeURIComponent(${label}), { method: 'POST', body: text });
    },
    get receive() {
      return receive;
    },
    set receive(handler) {
      receive = handler;
      while (receive && waiting.length) receive(waiting.shift());
    },
    assetBase: location.origin + '/__asset/',
    label: ${label},
    addresses: Object.freeze(${JSON.stringify(pageAddresses(this.headless.services))}),
  };
})();
`;
    response.writeHead(200, { 'content-type': contentTypes['.js']!, 'cache-control': 'no-store' }).end(script);
  }

  #connection(id: string, label: string): Connection {
    let connection = this.#connections.get(id);
    if (!connection) this.#connections.set(id, (connection = { label, stream: null, waiting: [] }));
    return connection;
  }

  #openStream(url: URL, request: IncomingMessage, response: ServerResponse): void {
    const id = url.searchParams.get('connection') ?? '';
    const connection = this.#connection(id, url.searchParams.get('label') ?? 'main');
    response.writeHead(200, { 'content-type': 'text/event-stream', 'cache-control': 'no-store' });
    response.flushHeaders();
    connection.stream = response;
    for (const text of connection.waiting.splice(0)) this.#send(connection, text);
    request.on('close', () => this.#connections.delete(id));
  }

  async #receive(url: URL, request: IncomingMessage, response: ServerResponse): Promise<void> {
    let body = '';
    for await (const chunk of request) body += String(chunk);
    response.writeHead(204).end();
    const connection = this.#connection(
      url.searchParams.get('connection') ?? '',
      url.searchParams.get('label') ?? 'main',
    );
    const message = JSON.parse(body) as { kind: string; id: number; command: string; args?: Record<string, unknown> };
    if (message.kind !== 'invoke') return;
    const answer = await this.#answer(message.command, message.args ?? {}, connection);
    const reply = answer.ok
      ? { kind: 'reply', id: message.id, ok: true, value: answer.value }
      : { kind: 'reply', id: message.id, ok: false, error: answer.error };
    this.#send(connection, JSON.stringify(reply));
  }

  async #answer(command: string, args: Record<string, unknown>, connection: Connection): Promise<Answer> {
    this.calls.push({ label: connection.label, command, args });
    const host = this.#hostCommands[command];
    if (!host) return this.headless.call(command, args, { window: connection.label });
    try {
      return { ok: true, value: host(args, connection) };
    } catch (error) {
      return { ok: false, error: error instanceof Error ? error.message : String(error) };
    }
  }

  #send(connection: Connection, text: string): void {
    if (connection.stream) connection.stream.write(`data: ${text}\n\n`);
    else connection.waiting.push(text);
  }
}
