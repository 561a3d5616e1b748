// Starts and stops the doubles for a test run that is not itself in TypeScript (CTest's fixture):
//   fixture.ts start FOLDER   starts the server in the background and writes its origin to FOLDER/url
//   fixture.ts stop FOLDER    asks the server named there to end
// The server's diagnostics go to FOLDER/server.log.

import { spawn } from 'node:child_process';
import type { ChildProcessByStdio } from 'node:child_process';
import { mkdirSync, openSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import type { Readable } from 'node:stream';

// A server left behind by an interrupted run ends by itself after this long without requests.
const idleExitSeconds = 600;

async function start(folder: string): Promise<void> {
  mkdirSync(folder, { recursive: true });
  await stop(folder);
  const server = join(resolve(process.argv[1] ?? ''), '..', 'server.ts');
  const log = openSync(join(folder, 'server.log'), 'w');
  // The same Node with the same TypeScript loader as this script.
  const child = spawn(process.execPath, [...process.execArgv, server, '--idle-exit', String(idleExitSeconds)], {
    detached: true,
    stdio: ['ignore', 'pipe', log],
  }) as ChildProcessByStdio<null, Readable, null>;
  const stdout = child.stdout;
  let output = '';
  stdout.setEncoding('utf8');
  stdout.on('data', (chunk: string) => {
    output += chunk;
    const newline = output.indexOf('\n');
    if (newline < 0) return;
    writeFileSync(join(folder, 'url'), output.slice(0, newline).trim() + '\n');
    child.removeAllListeners('exit');
    stdout.destroy();
    child.unref();
  });
  child.on('exit', (code) => {
    process.stderr.write(`the doubles ended early with code ${code}; see ${join(folder, 'server.log')}\n`);
    process.exit(1);
  });
}

// Over HTTP rather than by process id: only the doubles answer this, so nothing else can be hit.
async function stop(folder: string): Promise<void> {
  let origin: string;
  try {
    origin = readFileSync(join(folder, 'url'), 'utf8').trim();
  } catch {
    return;
  }
  rmSync(join(folder, 'url'), { force: true });
  try {
    await fetch(`${origin}/_doubles/shutdown`, { method: 'POST' });
  } catch {
    // Already gone, ended by its idle limit.
  }
}

const [command, folder] = process.argv.slice(2);
if (folder === undefined || (command !== 'start' && command !== 'stop')) {
  process.stderr.write('usage: fixture.ts start|stop FOLDER\n');
  process.exit(2);
}
void (command === 'start' ? start(folder) : stop(folder));
