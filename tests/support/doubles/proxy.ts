// A plain HTTP proxy that forwards to this machine only, so a test can prove that a client's proxy
// setting is used: every forwarded request reaches its scenario marked as proxied.

import { createServer, request as forward } from 'node:http';
import type { IncomingMessage, Server } from 'node:http';
import { connect, type Socket } from 'node:net';
import { sendText } from './router.js';
import { proxyMark } from './scenarios.js';

const loopbackHosts = new Set(['127.0.0.1', 'localhost', '[::1]', '::1']);

export interface ProxyRecord {
  method: string;
  url: string;
}

export function createProxy(forwarded: ProxyRecord[]): Server {
  const server = createServer((incoming, outgoing) => {
    let target: URL;
    try {
      target = new URL(incoming.url ?? '');
    } catch {
      sendText(outgoing, 400, 'the proxy takes absolute http URLs only');
      return;
    }
    if (target.protocol !== 'http:' || !loopbackHosts.has(target.hostname)) {
      sendText(outgoing, 502, `the proxy does not reach ${target.host}`);
      return;
    }
    forwarded.push({ method: incoming.method ?? 'GET', url: target.href });
    const headers: Record<string, string | string[] | undefined> = { ...incoming.headers, via: `1.1 ${proxyMark}` };
    delete headers['proxy-connection'];
    const upstream = forward(
      {
        host: target.hostname.replace(/^\[|\]$/g, ''),
        port: target.port || 80,
        method: incoming.method,
        path: target.pathname + target.search,
        headers,
      },
      (answer) => {
        outgoing.writeHead(answer.statusCode ?? 502, answer.headers);
        answer.pipe(outgoing);
        answer.on('error', () => outgoing.destroy());
        answer.on('aborted', () => outgoing.destroy());
      },
    );
    upstream.on('error', () =>
      outgoing.headersSent ? outgoing.destroy() : sendText(outgoing, 502, 'upstream failed'),
    );
    incoming.pipe(upstream);
    outgoing.on('close', () => upstream.destroy());
  });
  // A tunnel, as for an https address: to the doubles themselves it carries bytes that no TLS client
  // takes for an answer, which is how a failure inside a tunnel is seen.
  server.on('connect', (incoming: IncomingMessage, client: Socket) => {
    const [host = '', port = ''] = (incoming.url ?? '').split(/:(?=\d+$)/);
    client.on('error', () => client.destroy());
    if (!loopbackHosts.has(host)) {
      client.end('HTTP/1.1 502 Bad Gateway\r\n\r\n');
      return;
    }
    forwarded.push({ method: 'CONNECT', url: incoming.url ?? '' });
    const upstream = connect(Number(port), host.replace(/^\[|\]$/g, ''), () => {
      client.write('HTTP/1.1 200 Connection established\r\n\r\n');
      upstream.pipe(client);
      client.pipe(upstream);
    });
    upstream.on('error', () => client.destroy());
    client.on('close', () => upstream.destroy());
  });
  return server;
}
