// The control API, for tests that drive the doubles over HTTP (the C++ tests do).

import { createServer } from 'node:net';
import type { Routed } from './router.js';
import { sendJson, sendText } from './router.js';
import type { Routes, Scenarios } from './scenarios.js';

export interface Addresses {
  origin: string;
  proxy: string;
}

export function controlHandler(scenarios: Scenarios, addresses: () => Addresses, shutdown: () => Promise<void>) {
  return async ({ request, response, rest, body }: Routed): Promise<void> => {
    const url = new URL(rest, 'http://control');
    const parts = url.pathname.split('/').filter(Boolean);
    const method = request.method ?? 'GET';

    if (method === 'GET' && parts[0] === 'info' && parts.length === 1) {
      sendJson(response, 200, addresses());
      return;
    }
    if (method === 'POST' && parts[0] === 'shutdown' && parts.length === 1) {
      response.on('finish', () => void shutdown());
      response.writeHead(202).end();
      return;
    }
    if (method === 'GET' && parts[0] === 'closed-origin' && parts.length === 1) {
      sendJson(response, 200, { origin: await closedOrigin() });
      return;
    }
    if (parts[0] !== 'scenarios') {
      sendText(response, 404, `no control at ${rest}`);
      return;
    }
    if (method === 'POST' && parts.length === 1) {
      let routes: Routes;
      try {
        routes = (JSON.parse(body.toString('utf8')) as { routes: Routes }).routes;
      } catch (error) {
        sendText(response, 400, `a scenario is {"routes": {...}}: ${String(error)}`);
        return;
      }
      const scenario = scenarios.create(routes ?? {});
      sendJson(response, 201, { id: scenario.id, base: scenario.base, ...addresses() });
      return;
    }
    const scenario = parts[1] === undefined ? undefined : scenarios.find(parts[1]);
    if (!scenario) {
      sendText(response, 404, `no scenario ${parts[1] ?? ''}`);
      return;
    }
    if (method === 'GET' && parts[2] === 'log' && parts.length === 3) {
      const count = Number(url.searchParams.get('count') ?? 0);
      sendJson(response, 200, await scenario.waitForRequests(count));
      return;
    }
    if (method === 'DELETE' && parts.length === 2) {
      scenarios.delete(scenario.id);
      response.writeHead(204).end();
      return;
    }
    sendText(response, 404, `no control at ${method} ${rest}`);
  };
}

// An origin on this machine where nothing listens, so that connecting to it is refused: a port the
// system has just given out and taken back, which nothing else takes in the short life of a test.
export function closedOrigin(): Promise<string> {
  return new Promise((resolve, reject) => {
    const probe = createServer();
    probe.on('error', reject);
    probe.listen(0, '127.0.0.1', () => {
      const address = probe.address();
      const port = typeof address === 'object' && address ? address.port : 0;
      probe.close(() => resolve(`http://127.0.0.1:${port}`));
    });
  });
}
