// The launcher's own web service as one site per test, under "ORIGIN/web/<id>": the news list, the
// update manifest and the release files it points to, and the chat under "/api/v1" (chat.ts).
//
//   const site = webSite(doubles.origin);
//   site.news = [{ id: 'a', title: '…', body: '…', date: '2024-06-01' }];
//   const release = site.release('pellisar-2.0.exe', bytes);   // {url, size, sha256}
//   site.manifest = { version: '2.0.0', platforms: { linux: release } };
//   site.answer('/launcher/news.json', { status: 502, body: '<html>…' });   // in place of the above
//   launcher env: { PELLISAR_SERVICES: site.servicesFile(folder) }
//   site.requests           every request that reached the site, as "METHOD /path"
//
// Mounted by the doubles server at "/web".

import { createHash, randomBytes } from 'node:crypto';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { ChatService } from './chat.js';
import type { Routed } from './router.js';
import { sendJson, sendText } from './router.js';

export interface Release {
  url: string;
  size: number;
  sha256: string;
}

export interface RawAnswer {
  status?: number;
  contentType?: string;
  body: string | Buffer;
}

export class WebSite {
  readonly base: string;
  readonly requests: string[] = [];
  news: unknown = [];
  manifest: unknown = { version: '0.0.1', platforms: {} };
  readonly chat: ChatService;
  readonly #files = new Map<string, Buffer>();
  readonly #answers = new Map<string, RawAnswer>();

  constructor(
    origin: string,
    readonly id: string,
  ) {
    this.base = `${origin}/web/${id}`;
    this.chat = new ChatService(this.base);
  }

  // Serves `bytes` as a release file and gives the manifest entry that names it truly.
  release(name: string, bytes: Buffer): Release {
    this.#files.set(name, bytes);
    return {
      url: `${this.base}/releases/${encodeURIComponent(name)}`,
      size: bytes.length,
      sha256: createHash('sha256').update(bytes).digest('hex'),
    };
  }

  // A fixed answer for a path, whatever the site would serve there otherwise.
  answer(path: string, answer: RawAnswer): void {
    this.#answers.set(path, answer);
  }

  services(): Record<string, string> {
    return { web_service: this.base };
  }

  servicesFile(folder: string): string {
    const file = join(folder, `services-web-${this.id}.json`);
    writeFileSync(file, JSON.stringify(this.services()));
    return file;
  }

  serve(routed: Routed, path: string): void {
    const fixed = this.#answers.get(path);
    if (fixed) {
      const body = Buffer.from(fixed.body);
      routed.response.writeHead(fixed.status ?? 200, {
        'content-type': fixed.contentType ?? 'application/octet-stream',
        'content-length': body.length,
      });
      routed.response.end(body);
    } else if (path === '/launcher/news.json') {
      sendJson(routed.response, 200, this.news);
    } else if (path === '/launcher/version.json') {
      sendJson(routed.response, 200, this.manifest);
    } else if (path.startsWith('/releases/') && this.#files.has(decodeURIComponent(path.slice('/releases/'.length)))) {
      const bytes = this.#files.get(decodeURIComponent(path.slice('/releases/'.length)))!;
      routed.response.writeHead(200, { 'content-type': 'application/octet-stream', 'content-length': bytes.length });
      routed.response.end(bytes);
    } else {
      sendText(routed.response, 404, `<html><body>no ${path} on this site</body></html>`);
    }
  }
}

const sites = new Map<string, WebSite>();
let count = 0;

export function webSite(origin: string): WebSite {
  const site = new WebSite(origin, `${++count}-${randomBytes(4).toString('hex')}`);
  sites.set(site.id, site);
  return site;
}

export function webServiceHandler(routed: Routed): void {
  const [, id, ...rest] = routed.rest.split('/');
  const site = sites.get(id ?? '');
  if (!site) {
    sendText(routed.response, 404, `no web site at ${routed.rest}`);
    return;
  }
  const [pathPart, search] = ('/' + rest.join('/')).split('?');
  const path = pathPart ?? '/';
  if (path.startsWith('/api/v1/')) {
    site.chat.handle(routed.request, routed.response, path, new URLSearchParams(search ?? ''), routed.body);
    return;
  }
  site.requests.push(`${routed.request.method ?? 'GET'} ${path}`);
  site.serve(routed, path);
}
