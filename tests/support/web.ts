// What the news and update tests share: one doubles server per file, a web site per test and a
// launcher pointed at it.

import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { startDoubles, type Doubles } from './doubles/server.js';
import { webSite, type WebSite } from './doubles/webservice.js';
import { backendPath, Headless, type StartOptions } from './headless';

let shared: Promise<Doubles> | undefined;

export function doubles(): Promise<Doubles> {
  shared ??= startDoubles();
  return shared;
}

export class WebBench {
  readonly folder = mkdtempSync(path.join(tmpdir(), 'pellisar-web-'));
  readonly launchers: Headless[] = [];

  constructor(
    readonly doubles: Doubles,
    readonly site: WebSite,
  ) {}

  start(options: StartOptions & { services?: Record<string, string> } = {}): Headless {
    const launcher = Headless.start({
      ...options,
      env: { PELLISAR_SERVICES: backendPath(this.servicesFile(options.services)), ...options.env },
    });
    this.launchers.push(launcher);
    return launcher;
  }

  servicesFile(services: Record<string, string> = {}): string {
    if (Object.keys(services).length === 0) return this.site.servicesFile(this.folder);
    const file = path.join(this.folder, `services-${this.launchers.length}.json`);
    writeFileSync(file, JSON.stringify({ ...this.site.services(), ...services }));
    return file;
  }

  async dispose(): Promise<void> {
    for (const launcher of this.launchers) await launcher.dispose();
    rmSync(this.folder, { recursive: true, force: true });
  }
}

export async function webBench(): Promise<WebBench> {
  const server = await doubles();
  return new WebBench(server, webSite(server.origin));
}
