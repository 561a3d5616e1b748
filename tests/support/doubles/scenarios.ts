// Scenarios: answers that one test defines for itself, under a path prefix of its own, so that tests
// running side by side never see each other's requests.

import { randomBytes } from 'node:crypto';
import { EventEmitter } from 'node:events';
import type { IncomingMessage, ServerResponse } from 'node:http';
import type { Socket } from 'node:net';
import { Readable, pipeline } from 'node:stream';
import { createGzip } from 'node:zlib';
import type { Routed } from './router.js';
import { sendText } from './router.js';

// What can go wrong with an answer, on purpose.
//   stall:   headers and the first `faultAt` bytes of the body, then nothing more
//   hang:    the request is read and never answered
//   cut:     headers and the first `faultAt` bytes of the body, then the connection closes
//   reset:   the connection is reset as soon as the request has arrived
//   corrupt: the byte at `faultAt` is changed, length and headers stay right
export type Fault = 'stall' | 'hang' | 'cut' | 'reset' | 'corrupt';

export interface Answer {
  status?: number; // 200 when left out
  headers?: Record<string, string>;
  contentType?: string;
  // The body as UTF-8 text, in which "{{base}}" stands for the scenario's base URL and "{{origin}}"
  // for the server's origin; or as raw bytes in base64.
  body?: string;
  bodyBase64?: string;
  fault?: Fault;
  faultAt?: number; // a byte offset; half the body when left out
  // Answers of any size from a small route: the body sent `repeat` times over, or again and again
  // for as long as the client reads (`endless`), and gzip-compressed as it goes (`gzip`, with its
  // Content-Encoding and no length). Faults do not apply to such an answer.
  repeat?: number;
  endless?: boolean;
  gzip?: boolean;
}

// Keys are paths below the scenario's base ("/file.bin"), optionally led by a method
// ("POST /token"), or "*" for any other request. A list answers the first request with its first
// entry, the second with the second, and every later one with its last entry.
export type Routes = Record<string, Answer | Answer[]>;

export interface LogEntry {
  n: number; // 1 for the scenario's first request
  method: string;
  path: string; // below the scenario's base, with the query
  headers: Record<string, string | string[] | undefined>;
  body: string;
  time: number; // milliseconds on a clock that only moves forward
  connection: number; // the same number for requests that shared one connection
  viaProxy: boolean;
}

export const clock = (): number => performance.timeOrigin + performance.now();

const connectionIds = new WeakMap<Socket, number>();
let connectionCount = 0;

export function connectionId(socket: Socket): number {
  let id = connectionIds.get(socket);
  if (id === undefined) {
    id = ++connectionCount;
    connectionIds.set(socket, id);
  }
  return id;
}

export class Scenario {
  readonly log: LogEntry[] = [];
  private readonly served = new Map<string, number>();
  private readonly arrivals = new EventEmitter();

  constructor(
    readonly id: string,
    readonly base: string,
    readonly origin: string,
    private readonly routes: Routes,
  ) {}

  url(path: string): string {
    return this.base + path;
  }

  requests(path?: string): LogEntry[] {
    return path === undefined ? this.log : this.log.filter((entry) => entry.path.split('?')[0] === path);
  }

  // Resolves once `count` requests have arrived, or with what has arrived when `limitMs` ran out.
  waitForRequests(count: number, limitMs = 10_000): Promise<LogEntry[]> {
    if (this.log.length >= count) return Promise.resolve(this.log);
    return new Promise((resolve) => {
      const check = (): void => {
        if (this.log.length < count) return;
        finish();
      };
      const finish = (): void => {
        clearTimeout(timer);
        this.arrivals.off('request', check);
        resolve(this.log);
      };
      const timer = setTimeout(finish, limitMs);
      this.arrivals.on('request', check);
    });
  }

  serve({ request, response, rest, body }: Routed): void {
    const entry: LogEntry = {
      n: this.log.length + 1,
      method: request.method ?? 'GET',
      path: rest,
      headers: { ...request.headers },
      body: body.toString('utf8'),
      time: clock(),
      connection: connectionId(request.socket),
      viaProxy: String(request.headers['via'] ?? '').includes(proxyMark),
    };
    this.log.push(entry);
    this.arrivals.emit('request');

    const answer = this.nextAnswer(entry.method, rest.split('?')[0] ?? rest);
    if (!answer) {
      sendText(response, 404, `scenario ${this.id} has no answer for ${entry.method} ${rest}`);
      return;
    }
    play(answer, response, request, this.substitute.bind(this));
  }

  private nextAnswer(method: string, path: string): Answer | undefined {
    const key = [`${method} ${path}`, path, '*'].find((candidate) => candidate in this.routes);
    if (key === undefined) return undefined;
    const answers = ([] as Answer[]).concat(this.routes[key] ?? []);
    const index = this.served.get(key) ?? 0;
    this.served.set(key, index + 1);
    return answers[Math.min(index, answers.length - 1)];
  }

  private substitute(text: string): string {
    return text.replaceAll('{{base}}', this.base).replaceAll('{{origin}}', this.origin);
  }
}

// The proxy marks what it forwards, so the scenario can tell a forwarded request from a direct one.
export const proxyMark = 'pellisar-doubles-proxy';

function play(
  answer: Answer,
  response: ServerResponse,
  request: IncomingMessage,
  substitute: (text: string) => string,
): void {
  if (answer.fault === 'reset') {
    request.socket.resetAndDestroy();
    return;
  }
  if (answer.fault === 'hang') return;

  const body =
    answer.bodyBase64 !== undefined
      ? Buffer.from(answer.bodyBase64, 'base64')
      : Buffer.from(substitute(answer.body ?? ''));
  const headers: Record<string, string | number> = { 'content-length': body.length };
  if (answer.contentType !== undefined) headers['content-type'] = answer.contentType;
  for (const [name, value] of Object.entries(answer.headers ?? {})) headers[name.toLowerCase()] = substitute(value);

  if (answer.repeat !== undefined || answer.endless === true || answer.gzip === true) {
    playGenerated(answer, body, headers, response);
    return;
  }
  response.writeHead(answer.status ?? 200, headers);

  const at = Math.max(0, Math.min(body.length, answer.faultAt ?? Math.floor(body.length / 2)));
  switch (answer.fault) {
    case 'stall':
      response.flushHeaders();
      if (at > 0) response.write(body.subarray(0, at));
      return;
    case 'cut':
      response.flushHeaders();
      response.write(body.subarray(0, at), () => response.socket?.destroy());
      if (at === 0) response.socket?.destroy();
      return;
    case 'corrupt':
      if (body.length > 0) {
        const index = Math.min(at, body.length - 1);
        body[index] = (body[index] ?? 0) ^ 0xff;
      }
      response.end(body);
      return;
    default:
      response.end(body);
  }
}

// The body again and again, made only as fast as the client takes it.
function playGenerated(
  answer: Answer,
  body: Buffer,
  headers: Record<string, string | number>,
  response: ServerResponse,
): void {
  const times = answer.endless === true ? Infinity : (answer.repeat ?? 1);
  const unit = body.length > 0 ? body : Buffer.from(' ');
  // Copies joined into blocks of about 64 KiB, so a one-byte body is not sent a byte at a time.
  const block = Buffer.concat(new Array<Buffer>(Math.max(1, Math.floor(65536 / unit.length))).fill(unit));
  const perBlock = block.length / unit.length;
  async function* copies(): AsyncGenerator<Buffer> {
    for (let sent = 0; sent < times; sent += perBlock)
      yield times - sent >= perBlock ? block : block.subarray(0, (times - sent) * unit.length);
  }
  if (answer.gzip === true || answer.endless === true) delete headers['content-length'];
  else headers['content-length'] = unit.length * times;
  if (answer.gzip === true) headers['content-encoding'] = 'gzip';
  response.writeHead(answer.status ?? 200, headers);
  const source = Readable.from(copies(), { objectMode: false });
  const ignore = (): void => {};
  if (answer.gzip === true) pipeline(source, createGzip({ level: 1 }), response, ignore);
  else pipeline(source, response, ignore);
}

export class Scenarios {
  private readonly all = new Map<string, Scenario>();
  private count = 0;

  constructor(private readonly origin: () => string) {}

  create(routes: Routes): Scenario {
    const id = `${++this.count}-${randomBytes(4).toString('hex')}`;
    const scenario = new Scenario(id, `${this.origin()}/s/${id}`, this.origin(), routes);
    this.all.set(id, scenario);
    return scenario;
  }

  find(id: string): Scenario | undefined {
    return this.all.get(id);
  }

  delete(id: string): boolean {
    return this.all.delete(id);
  }

  // The family handler for "/s": "/s/<id>/<path>" goes to scenario <id>.
  serve = (routed: Routed): void => {
    const [, id = '', ...rest] = routed.rest.split('/');
    const scenario = this.all.get(id);
    if (!scenario) {
      sendText(routed.response, 404, `no scenario ${id}`);
      return;
    }
    scenario.serve({ ...routed, rest: '/' + rest.join('/') });
  };
}
