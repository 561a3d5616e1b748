// The shared router: each service family mounts a handler under its own path prefix, and the router
// hands every request to the family whose prefix is longest.

import type { IncomingMessage, ServerResponse } from 'node:http';

export interface Routed {
  request: IncomingMessage;
  response: ServerResponse;
  // The path below the family's prefix, with its query, always starting with "/".
  rest: string;
  // The raw request body, read before the handler runs.
  body: Buffer;
}

export type Handler = (routed: Routed) => void | Promise<void>;

export class Router {
  private readonly mounts: { prefix: string; handler: Handler }[] = [];

  mount(prefix: string, handler: Handler): void {
    this.mounts.push({ prefix, handler });
    this.mounts.sort((a, b) => b.prefix.length - a.prefix.length);
  }

  async handle(request: IncomingMessage, response: ServerResponse): Promise<void> {
    const body = await readBody(request);
    const path = request.url ?? '/';
    const mount = this.mounts.find(({ prefix }) => path === prefix || path.startsWith(prefix + '/'));
    if (!mount) {
      sendText(response, 404, `no service double at ${path}`);
      return;
    }
    const rest = path.slice(mount.prefix.length) || '/';
    try {
      await mount.handler({ request, response, rest, body });
    } catch (error) {
      if (!response.headersSent) sendText(response, 500, `service double failed: ${String(error)}`);
      else response.destroy();
    }
  }
}

export function readBody(request: IncomingMessage): Promise<Buffer> {
  return new Promise((resolve, reject) => {
    const chunks: Buffer[] = [];
    request.on('data', (chunk: Buffer) => chunks.push(chunk));
    request.on('end', () => resolve(Buffer.concat(chunks)));
    request.on('error', reject);
  });
}

export function sendText(response: ServerResponse, status: number, text: string): void {
  const body = Buffer.from(text);
  response.writeHead(status, { 'content-type': 'text/plain; charset=utf-8', 'content-length': body.length });
  response.end(body);
}

export function sendJson(response: ServerResponse, status: number, value: unknown): void {
  const body = Buffer.from(JSON.stringify(value));
  response.writeHead(status, { 'content-type': 'application/json', 'content-length': body.length });
  response.end(body);
}
