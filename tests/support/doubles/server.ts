// The service doubles: one loopback HTTP server that plays every outside service of the launcher,
// and can be told to stall, cut, corrupt or refuse an answer.
//
// Run on its own:   npx tsx tests/support/doubles/server.ts [--port N] [--idle-exit SECONDS] [--files FOLDER]
//                   prints its origin ("http://127.0.0.1:PORT") as the first line of its output.
// From TypeScript:  const doubles = await startDoubles();
//                   const scenario = doubles.scenario({ '/a.json': [{ status: 503 }, { body: '{}' }] });
//                   fetch(scenario.url('/a.json')); await scenario.waitForRequests(2); scenario.log;
//                   await doubles.close();
//
// Scenarios. A test defines its own answers under a base of its own, "ORIGIN/s/<id>", so tests that
// run side by side never disturb one another. Routes map a path below the base ("/a.json"), a method
// and path ("POST /token"), or "*" to one answer or a list of answers: the nth request to a route gets
// the nth answer, and every request after the list's end its last one. An answer (all keys optional):
//   status       200 when left out
//   headers      extra response headers; "{{base}}" and "{{origin}}" are filled in (redirects)
//   contentType  the Content-Type header
//   body         UTF-8 text, with "{{base}}" and "{{origin}}" filled in
//   bodyBase64   raw bytes instead of `body`
//   fault        "stall": headers and `faultAt` bytes of the body, then silence
//                "hang": the request is never answered
//                "cut": headers and `faultAt` bytes of the body, then the connection closes
//                "reset": the connection is reset when the request arrives
//                "corrupt": the byte at `faultAt` is changed; length and headers stay right
//   faultAt      a byte offset into the body, half of it when left out
//   repeat       the body sent this many times over (any size from a short route)
//   endless      the body sent again and again, for as long as the client reads
//   gzip         compressed as it goes, with Content-Encoding gzip and no length
// A request the scenario has no route for gets 404 and is logged all the same.
//
// The request log of a scenario lists every request in order of arrival:
//   {n, method, path (below the base, with query), headers (names in lower case), body (text),
//    time (milliseconds, a clock that only moves forward), connection (the same number for requests
//    that came over one connection), viaProxy (forwarded by the proxy below)}
//
// Control over HTTP, under ORIGIN/_doubles:
//   POST   /scenarios               {"routes": {...}}  ->  201 {"id", "base", "origin", "proxy"}
//   GET    /scenarios/<id>/log?count=N                 ->  the log, once it holds N requests (or after
//                                                          10 seconds with what it holds)
//   DELETE /scenarios/<id>                             ->  204
//   GET    /info                                       ->  {"origin", "proxy"}
//   GET    /closed-origin                              ->  {"origin"}: a loopback origin that refuses
//                                                          connections
//   POST   /shutdown                                   ->  202, and the server ends
//
// With a files folder (--files, or `filesFolder`), ORIGIN/files/<path> serves that folder's files as
// they are, streamed from disk, for measurements with more data than a scenario should hold.
//
// The proxy, at the "proxy" origin, is a plain HTTP proxy that forwards requests for http URLs on this
// machine (and nothing else) and marks them, so the target scenario logs them with viaProxy true; it
// also opens tunnels (CONNECT) to this machine, counted in `proxied` with the method CONNECT.

import { createServer } from 'node:http';
import type { Server } from 'node:http';
import type { AddressInfo, Socket } from 'node:net';
import { resolve } from 'node:path';
import { closedOrigin, controlHandler } from './control.js';
import { folderHandler } from './files.js';
import { createProxy } from './proxy.js';
import type { ProxyRecord } from './proxy.js';
import { accountsHandler } from './accounts.js';
import { webServiceHandler } from './webservice.js';
import { platformsHandler } from './platforms.js';
import { Router } from './router.js';
import { Scenarios } from './scenarios.js';
import type { Routes, Scenario } from './scenarios.js';

export type { Answer, Fault, LogEntry, Routes } from './scenarios.js';
export { Scenario } from './scenarios.js';

export interface Doubles {
  origin: string;
  proxy: string;
  // Requests the proxy forwarded, in order.
  proxied: ProxyRecord[];
  scenario(routes: Routes): Scenario;
  closedOrigin(): Promise<string>;
  close(): Promise<void>;
}

export interface StartOptions {
  port?: number;
  // Ends the server after this long without a request, so that one left behind goes away by itself.
  idleExitSeconds?: number;
  filesFolder?: string;
}

export async function startDoubles(options: StartOptions = {}): Promise<Doubles> {
  let origin = '';
  let proxyOrigin = '';
  const scenarios = new Scenarios(() => origin);
  const proxied: ProxyRecord[] = [];
  // Each service family is a module of its own, mounted under its own prefix.
  const router = new Router();
  router.mount(
    '/_doubles',
    controlHandler(
      scenarios,
      () => ({ origin, proxy: proxyOrigin }),
      () => close(),
    ),
  );
  router.mount('/s', scenarios.serve);
  router.mount('/accounts', accountsHandler);
  router.mount('/web', webServiceHandler);
  router.mount('/platforms', platformsHandler);
  if (options.filesFolder !== undefined) router.mount('/files', folderHandler(options.filesFolder));

  let idleTimer: NodeJS.Timeout | undefined;
  const closers: (() => Promise<void>)[] = [];
  const close = async (): Promise<void> => {
    clearTimeout(idleTimer);
    await Promise.all(closers.map((closer) => closer()));
  };
  const touch = (): void => {
    if (options.idleExitSeconds === undefined) return;
    clearTimeout(idleTimer);
    idleTimer = setTimeout(() => void close(), options.idleExitSeconds * 1000);
    idleTimer.unref();
  };

  const server = createServer((request, response) => {
    touch();
    void router.handle(request, response);
  });
  const proxy = createProxy(proxied);
  proxy.on('request', touch);
  origin = await listen(server, options.port ?? 0, closers);
  proxyOrigin = await listen(proxy, 0, closers);
  touch();

  return { origin, proxy: proxyOrigin, proxied, scenario: (routes) => scenarios.create(routes), closedOrigin, close };
}

// Listens on loopback only; the closer also ends connections left open by hanging answers.
function listen(server: Server, port: number, closers: (() => Promise<void>)[]): Promise<string> {
  const sockets = new Set<Socket>();
  server.on('connection', (socket) => {
    sockets.add(socket);
    socket.on('close', () => sockets.delete(socket));
  });
  closers.push(
    () =>
      new Promise((done) => {
        server.close(() => done());
        for (const socket of sockets) socket.destroy();
      }),
  );
  return new Promise((done, reject) => {
    server.once('error', reject);
    server.listen(port, '127.0.0.1', () => done(`http://127.0.0.1:${(server.address() as AddressInfo).port}`));
  });
}

function option(name: string): string | undefined {
  const index = process.argv.indexOf(name);
  return index < 0 ? undefined : process.argv[index + 1];
}

async function main(): Promise<void> {
  const port = option('--port');
  const idle = option('--idle-exit');
  const doubles = await startDoubles({
    port: port === undefined ? undefined : Number(port),
    idleExitSeconds: idle === undefined ? undefined : Number(idle),
    filesFolder: option('--files'),
  });
  process.stdout.write(`${doubles.origin}\n`);
  const stop = (): void => void doubles.close().then(() => process.exit(0));
  process.on('SIGTERM', stop);
  process.on('SIGINT', stop);
}

if (resolve(process.argv[1] ?? '').endsWith(resolve('/', 'tests/support/doubles/server.ts').slice(1))) {
  main().catch((error: unknown) => {
    process.stderr.write(`doubles: ${String(error)}\n`);
    process.exit(1);
  });
}
