// Starts and stops the doubles for a test run that is not itself in TypeScript (CTest's fixture):
//   fixture.ts start FOLDER   starts the server in the background and writes FOLDER/url and FOLDER/pid
//   fixture.ts stop FOLDER    ends the server started there
// The server's diagnostics go to FOLDER/server.log.

import { spawn } from 'node:child_process';
import type { ChildProcessByStdio } from 'node:child_process';
import { mkdirSync, openSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import type { Readable } from 'node:stream';

// A server left behind by an interrupted run ends by itself after this long without requests.
const idleExitSeconds = 600;

function start(folder: string): void {
  mkdirSync(folder, { recursive: true });
  stop(folder);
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
    writeFileSync(join(folder, 'pid'), `${child.pid}\n`);
    stdout.destroy();
    child.unref();
  });
  child.on('exit', (code) => {
    process.stderr.write(`doubles ended early with code ${code}; see ${join(folder, 'server.log')}\n`);
    process.exit(1);
  });
  stdout.on('close', () => child.removeAllListeners('exit'));
}

function stop(folder: string): void {
  let pid = 0;
  try {
    pid = Number(readFileSync(join(folder, 'pid'), 'utf8'));
  } catch {
    return;
  }
  try {
    process.kill(pid, 'SIGTERM');
  } catch {
    // Already gone, ended by its idle limit.
  }
  rmSync(join(folder, 'pid'), { force: true });
  rmSync(join(folder, 'url'), { force: true });
}

const [command, folder] = process.argv.slice(2);
if (folder === undefined || (command !== 'start' && command !== 'stop')) {
  process.stderr.write('usage: fixture.ts start|stop FOLDER\n');
  process.exit(2);
}
if (command === 'start') start(folder);
else stop(folder);
