// The status of a game server, from a public status service, for the profile card.

export interface ServerStatusAnswer {
  online?: boolean;
  players?: { online?: number; max?: number };
  version?: string | { name?: string } | null;
  motd?: { clean?: string | string[] };
}

export type ServerStatus = { loading: true } | { error: string } | { status: ServerStatusAnswer };

export async function serverStatus(host: string, base: string): Promise<ServerStatus> {
  try {
    const response = await fetch(`${base}/3/${encodeURIComponent(host)}`);
    if (!response.ok) return { error: 'Не удалось запросить сервер' };
    const body: unknown = await response.json().catch(() => ({}));
    return { status: typeof body === 'object' && body !== null ? (body as ServerStatusAnswer) : {} };
  } catch {
    return { error: 'Не удалось запросить сервер' };
  }
}
