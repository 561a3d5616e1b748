// The status of a game server, as the back end's server-status lookup answers it, for the profile card.

import { invoke } from '../lib/bridge';

export interface ServerStatusAnswer {
  online?: boolean;
  players?: { online?: number; max?: number };
  version?: string | { name?: string } | null;
  motd?: { clean?: string | string[] };
}

export type ServerStatus = { loading: true } | { error: string } | { status: ServerStatusAnswer };

export async function serverStatus(host: string): Promise<ServerStatus> {
  try {
    const body: unknown = await invoke('ping_server', { ip: host });
    return { status: typeof body === 'object' && body !== null ? (body as ServerStatusAnswer) : {} };
  } catch {
    return { error: 'Не удалось запросить сервер' };
  }
}
