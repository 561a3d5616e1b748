// A small WebDriver client for WebKitWebDriver, which drives the browser views of a window program
// started with PELLISAR_AUTOMATION=1. Every view of the program is one window handle.

import { spawn, type ChildProcess } from 'node:child_process';
import { createServer } from 'node:net';
import path from 'node:path';

async function freePort(): Promise<number> {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const address = server.address();
      server.close(() => resolve(typeof address === 'object' && address ? address.port : 0));
    });
  });
}

export class WebDriver {
  private constructor(
    private readonly process: ChildProcess,
    private readonly origin: string,
    private readonly ownGroup = false,
  ) {}

  /**
   * Starts WebKitWebDriver with the environment the driven program is to have. With `connections`, every
   * connection that the driver and all it starts open, and every program they start, is written to that
   * file (by strace), so that a test can see where the program reached out to and which process did.
   */
  static async start(env: NodeJS.ProcessEnv, options: { connections?: string } = {}): Promise<WebDriver> {
    const port = await freePort();
    const driver = ['WebKitWebDriver', `--port=${port}`, '--host=127.0.0.1'];
    const traced = options.connections
      ? ['strace', '-f', '-qq', '-e', 'trace=connect,sendto,execve', '-o', options.connections, ...driver]
      : driver;
    // A traced driver is a group of its own, so that stopping it also ends what strace lets go of.
    const child = spawn(traced[0]!, traced.slice(1), {
      env,
      stdio: ['ignore', 'ignore', 'inherit'],
      detached: options.connections !== undefined,
    });
    const started = new WebDriver(child, `http://127.0.0.1:${port}`, options.connections !== undefined);
    await waitFor(
      () =>
        started.request('GET', '/status').then(
          () => true,
          () => false,
        ),
      'WebKitWebDriver answers',
    );
    return started;
  }

  async request<T = unknown>(method: string, path: string, body?: unknown): Promise<T> {
    const response = await fetch(this.origin + path, {
      method,
      headers: body === undefined ? {} : { 'Content-Type': 'application/json' },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const answer = (await response.json()) as { value: T & { error?: string; message?: string } };
    if (!response.ok) throw new Error(`${method} ${path}: ${answer.value.error}: ${answer.value.message}`);
    return answer.value;
  }

  /** Starts `binary` with `args` and gives the session that drives it. */
  async session(binary: string, args: string[] = []): Promise<Session> {
    const { sessionId } = await this.request<{ sessionId: string }>('POST', '/session', {
      capabilities: { alwaysMatch: { 'webkitgtk:browserOptions': { binary, args } } },
    });
    return new Session(this, `/session/${sessionId}`);
  }

  stop(): void {
    if (this.ownGroup && this.process.pid !== undefined) process.kill(-this.process.pid, 'SIGTERM');
    else this.process.kill();
  }
}

export class Session {
  constructor(
    private readonly driver: WebDriver,
    private readonly path: string,
  ) {}

  /** Runs `script` (a function body) in the current window's page and gives what it returns. */
  run<T>(script: string, ...args: unknown[]): Promise<T> {
    return this.driver.request<T>('POST', `${this.path}/execute/sync`, { script, args });
  }

  /** Runs an asynchronous body; it ends by calling `arguments[arguments.length - 1]` with its result. */
  runAsync<T>(script: string, ...args: unknown[]): Promise<T> {
    return this.driver.request<T>('POST', `${this.path}/execute/async`, { script, args });
  }

  handles(): Promise<string[]> {
    return this.driver.request<string[]>('GET', `${this.path}/window/handles`);
  }

  current(): Promise<string> {
    return this.driver.request<string>('GET', `${this.path}/window`);
  }

  async switchTo(handle: string): Promise<void> {
    await this.driver.request('POST', `${this.path}/window`, { handle });
  }

  /** Calls a host command from the page as the page's bridge does, beside it. */
  host<T>(command: string, args: object = {}): Promise<T> {
    return this.runAsync<{ ok: boolean; value?: T; error?: unknown }>(
      `const [command, args, done] = arguments;
       const ipc = window.__PELLISAR_IPC__;
       const id = 1e9 + Math.floor(Math.random() * 1e6);
       const page = ipc.receive;
       ipc.receive = (text) => {
         const message = JSON.parse(text);
         if (message.kind !== 'reply' || message.id !== id) return page(text);
         ipc.receive = page;
         done(message);
       };
       ipc.post(JSON.stringify({ kind: 'invoke', id, command, args }));`,
      command,
      args,
    ).then((reply) => {
      if (!reply.ok) throw new Error(`${command}: ${String(reply.error)}`);
      return reply.value as T;
    });
  }

  async end(): Promise<void> {
    await this.driver.request('DELETE', this.path).catch(() => null);
  }
}

/** Asks `check` until it holds; the time limit only ends a run that would hang. */
export async function waitFor<T>(check: () => Promise<T | false | null | undefined>, what: string, limitMs = 30_000) {
  const until = Date.now() + limitMs;
  let last: unknown;
  for (;;) {
    try {
      const value = await check();
      if (value) return value;
    } catch (error) {
      last = error;
    }
    if (Date.now() > until) throw new Error(`waited in vain for: ${what}${last ? ` (${String(last)})` : ''}`);
    // Each look asks another process; a short pause between looks keeps that from filling the machine.
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

/** The environment of a driven program with a private home folder `home` of its own. */
export function automationEnvironment(home: string): NodeJS.ProcessEnv {
  return {
    ...process.env,
    HOME: home,
    XDG_DATA_HOME: path.join(home, 'data'),
    XDG_CONFIG_HOME: path.join(home, 'config'),
    XDG_CACHE_HOME: path.join(home, 'cache'),
    XDG_STATE_HOME: path.join(home, 'state'),
    GSETTINGS_BACKEND: 'memory',
    PELLISAR_AUTOMATION: '1',
  };
}

/** Ends the process `pid`, when it still runs, and waits until it is gone. */
export async function endProcess(pid: number): Promise<void> {
  const alive = () => {
    try {
      process.kill(pid, 0);
      return true;
    } catch {
      return false;
    }
  };
  if (alive()) process.kill(pid);
  await waitFor(async () => !alive(), `process ${pid} ended`);
}
