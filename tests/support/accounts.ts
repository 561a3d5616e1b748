// What the account command tests share: a launcher pointed at an account world, restarted on the same
// home, and a look through every file it wrote for credentials in the clear.

import { mkdtempSync, readdirSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { deflateSync } from 'node:zlib';
import { accountWorld, type AccountWorld, type WorldOptions } from './doubles/accounts.js';
import { startDoubles, type Doubles } from './doubles/server.js';
import { backendPath, Headless } from './headless';

export interface Account {
  id: string;
  username: string;
  uuid: string;
  token: string;
  acc_type: string;
  active_skin_id: string;
  ms_refresh_token: string;
}

export class AccountsBench {
  readonly home = mkdtempSync(path.join(tmpdir(), 'pellisar-accounts-'));
  readonly launchers: Headless[] = [];

  constructor(
    readonly doubles: Doubles,
    readonly world: AccountWorld,
  ) {}

  // A launcher on the bench's home; a second call is the same user's next start.
  // `command` runs another program in place of the default one (for example under a memory limit).
  start(services: Record<string, string> = {}, command?: string[]): Headless {
    const file = this.world.servicesFile(this.home);
    const env: NodeJS.ProcessEnv = { PELLISAR_SERVICES: backendPath(file) };
    if (Object.keys(services).length > 0) {
      const overridden = path.join(this.home, `services-override-${this.launchers.length}.json`);
      writeFileSync(overridden, JSON.stringify({ ...this.world.services(), ...services }));
      env.PELLISAR_SERVICES = backendPath(overridden);
    }
    const launcher = Headless.start({ home: this.home, env, command });
    this.launchers.push(launcher);
    return launcher;
  }

  async restart(launcher: Headless): Promise<Headless> {
    await launcher.close();
    return this.start();
  }

  // Files under the home that hold one of the world's credentials as it was issued.
  leakedInFiles(): string[] {
    return walk(this.home).filter((file) => {
      const bytes = readFileSync(file).toString('latin1');
      return this.world.issued.some((token) => bytes.includes(token));
    });
  }

  leakedIn(text: string): string[] {
    return this.world.issued.filter((token) => text.includes(token));
  }

  async dispose(): Promise<void> {
    for (const launcher of this.launchers) await launcher.dispose();
    rmSync(this.home, { recursive: true, force: true });
  }
}

function walk(folder: string): string[] {
  return readdirSync(folder).flatMap((name) => {
    const entry = path.join(folder, name);
    return statSync(entry).isDirectory() ? walk(entry) : [entry];
  });
}

let shared: Promise<Doubles> | undefined;

// One doubles server for the whole file; each test has a world of its own.
export function doubles(): Promise<Doubles> {
  shared ??= startDoubles();
  return shared;
}

export async function bench(options: WorldOptions = {}): Promise<AccountsBench> {
  const server = await doubles();
  return new AccountsBench(server, accountWorld(server.origin, options));
}

// A real PNG of `width` by `height` pixels in one colour, so every skin is a different file.
export function png(width: number, height: number, colour: number): Buffer {
  return pngOf(width, height, () => colour);
}

// A real PNG whose pixel at x, y has the colour `pixel` gives, as 0xRRGGBBAA.
export function pngOf(width: number, height: number, pixel: (x: number, y: number) => number): Buffer {
  const chunk = (type: string, data: Buffer): Buffer => {
    const length = Buffer.alloc(4);
    length.writeUInt32BE(data.length);
    const body = Buffer.concat([Buffer.from(type, 'ascii'), data]);
    const crc = Buffer.alloc(4);
    crc.writeUInt32BE(crc32(body));
    return Buffer.concat([length, body, crc]);
  };
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header.set([8, 6, 0, 0, 0], 8);
  const rows = Array.from({ length: height }, (_, y) => {
    const row = Buffer.alloc(1 + width * 4);
    for (let x = 0; x < width; x++) row.writeUInt32BE(pixel(x, y) >>> 0, 1 + x * 4);
    return row;
  });
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk('IHDR', header),
    chunk('IDAT', deflateSync(Buffer.concat(rows))),
    chunk('IEND', Buffer.alloc(0)),
  ]);
}

function crc32(bytes: Buffer): number {
  let crc = 0xffffffff;
  for (const byte of bytes) {
    crc ^= byte;
    for (let bit = 0; bit < 8; bit++) crc = crc & 1 ? (crc >>> 1) ^ 0xedb88320 : crc >>> 1;
  }
  return (crc ^ 0xffffffff) >>> 0;
}

// A profile id as the game services write it.
export function profileId(): string {
  return crypto.randomUUID().replaceAll('-', '');
}
