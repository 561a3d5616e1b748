// The server block of the home page: the remembered servers, each with the status its ping found.

import { invoke } from '../lib/bridge';
import { ownGameServer } from '../lib/product';
import type { ServerEntry, ServerStatus } from '../lib/types';

/** Our own game server, offered while no server is remembered; none when the build names no address. */
function mainServer(ip: string): ServerEntry | null {
  return ip ? { ip, name: 'Pellisar Main', last_played: 0, playtime_hours: 0 } : null;
}

export interface ServerRow extends ServerEntry {
  online: boolean;
  players: number;
  max: number;
  motd: string;
  icon: string | null;
}

function pending(entry: ServerEntry): ServerRow {
  return { ...entry, online: false, players: 0, max: 0, motd: 'Загрузка...', icon: entry.icon || null };
}

/** A status icon is either a data address already or bare base64 of a PNG. */
export function statusIcon(icon: unknown): string | null {
  if (typeof icon !== 'string' || icon === '') return null;
  return icon.startsWith('data:') ? icon : `data:image/png;base64,${icon}`;
}

function firstLine(motd: ServerStatus['motd']): string {
  const clean = motd?.clean;
  const text = Array.isArray(clean) ? clean[0] : clean?.split('\n')[0];
  return text?.trim() ? text : 'Сервер работает';
}

export function withStatus(row: ServerRow, status: ServerStatus): ServerRow {
  if (status?.online !== true) return { ...row, online: false, motd: 'Сервер выключен' };
  return {
    ...row,
    online: true,
    players: status.players?.online ?? 0,
    max: status.players?.max ?? 0,
    motd: firstLine(status.motd),
    icon: statusIcon(status.icon),
  };
}

export class ServerList {
  rows = $state<ServerRow[]>([]);
  /** The list itself could not be read. */
  failed = $state(false);
  // Pings of an earlier load may still answer; they must not write into the rows of a later one.
  #generation = 0;

  /** `ownServer`: the address of our own game server, empty when the build names none. */
  constructor(private readonly ownServer = ownGameServer) {}

  async load(): Promise<void> {
    const generation = ++this.#generation;
    const main = mainServer(this.ownServer.trim());
    let entries: ServerEntry[];
    try {
      const answer = await invoke('load_servers', { instanceId: null });
      entries = Array.isArray(answer) ? answer : [];
    } catch {
      const fallback = main;
      if (generation !== this.#generation) return;
      this.failed = true;
      this.rows = fallback ? [{ ...pending(fallback), motd: 'Ошибка загрузки', icon: null }] : [];
      return;
    }
    if (!entries.length) {
      if (main) entries = [main];
    }
    if (generation !== this.#generation) return;
    this.failed = false;
    this.rows = entries.map(pending);
    await Promise.all(this.rows.map((row, index) => this.#ping(row.ip, index, generation)));
  }

  async #ping(ip: string, index: number, generation: number): Promise<void> {
    let update: (row: ServerRow) => ServerRow;
    try {
      const status = await invoke('ping_server', { ip });
      update = (row) => withStatus(row, status);
    } catch {
      update = (row) => ({ ...row, online: false, motd: 'Ошибка подключения' });
    }
    const row = this.rows[index];
    if (generation === this.#generation && row) this.rows[index] = update(row);
  }
}

/** How long ago something was played, from Unix seconds. */
export function playedAgo(lastPlayed: number, now = Date.now()): string {
  const hours = Math.floor((now / 1000 - lastPlayed) / 3600);
  if (hours < 1) return 'Играл недавно';
  if (hours < 24) return `Играл ${hours} ч назад`;
  return `Играл ${Math.floor(hours / 24)} дн. назад`;
}
