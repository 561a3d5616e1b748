// The real self-update: a copy of the headless program, in a folder whose name holds quotes and
// Cyrillic, replaces itself from the web service double and the new build starts.

import { copyFileSync, existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { afterEach, expect, test } from 'vitest';
import type { Release } from '../support/doubles/webservice.js';
import {
  backendPath,
  backendSystem,
  headlessCommand,
  joinBackend,
  localPath,
  type Headless,
} from '../support/headless';
import { webBench, type WebBench } from '../support/web';

let bench: WebBench | undefined;
let folder: string | undefined;
afterEach(async () => {
  await bench?.dispose();
  if (folder) rmSync(folder, { recursive: true, force: true });
  bench = undefined;
  folder = undefined;
});

const system = backendSystem();

interface Installed {
  program: string; // the copy, as this process names it
  launcher: Headless;
  proof: string; // written by whatever the update starts
}

// A copy of the headless program in a folder of its own, started from there.
async function installedCopy(): Promise<Installed> {
  bench = await webBench();
  folder = mkdtempSync(path.join(tmpdir(), 'pellisar-update-'));
  // Windows names cannot hold a double quote; the single quotes are what its update script must survive.
  const place = path.join(folder, system === 'windows' ? `Лаунчер O'Neil ‘тест’` : `Лаунчер "O'Neil" ‘тест’`);
  mkdirSync(place);
  const command = headlessCommand();
  const original = command[command.length - 1]!;
  const program = path.join(place, path.basename(original));
  copyFileSync(original, program);
  if (system === 'windows') {
    // The system looks in the program's own folder first, so this is the powershell.exe it finds.
    copyFileSync(path.join(path.dirname(original), 'powershell-stand-in.exe'), path.join(place, 'powershell.exe'));
  }
  const proof = path.join(folder, 'proof');
  const launcher = bench.start({
    command: [...command.slice(0, -1), program],
    env: { PELLISAR_UPDATE_PROOF: backendPath(proof), PELLISAR_STAND_IN_RECORD: backendPath(proof) },
  });
  return { program, launcher, proof };
}

function offer(release: Partial<Release>): void {
  bench!.site.manifest = { version: '2.0.0', changelog: 'Новое', platforms: { [system]: release } };
}

// The new "build" proves that it ran, and from where, by writing its own path into the proof file.
const newBuild = Buffer.from(
  '#!/bin/sh\nprintf %s "$0" > "$PELLISAR_UPDATE_PROOF.part" && mv "$PELLISAR_UPDATE_PROOF.part" "$PELLISAR_UPDATE_PROOF"\n',
);

function powershellQuoted(text: string): string {
  return text.replace(/['\u2018-\u201b]/gu, (quote) => quote + quote);
}

test('replaces the program with the new build, starts it and ends', async () => {
  const { program, launcher, proof } = await installedCopy();
  const dataDir = await launcher.invoke<string>('get_data_dir');
  offer(bench!.site.release('pellisar-2.0.exe', newBuild));

  const answer = await launcher.call('download_and_apply_update');
  expect(answer.ok).toBe(false);
  expect((await launcher.exited).code).toBe(0);
  await expect.poll(() => existsSync(proof), { timeout: 20_000 }).toBe(true);

  if (system === 'linux') {
    expect(readFileSync(proof, 'utf8')).toBe(program);
    expect(readFileSync(program).equals(newBuild)).toBe(true);
    expect(statSync(program).mode & 0o111).toBe(0o111);
    expect(readdirSync(path.dirname(program))).toEqual([path.basename(program)]);
  } else {
    const downloaded = joinBackend(dataDir, 'updates', 'pellisar-2.0.exe');
    expect(readFileSync(localPath(downloaded)).equals(newBuild)).toBe(true);
    const args = JSON.parse(readFileSync(proof, 'utf8')) as string[];
    expect(args.slice(0, 5)).toEqual(['-NoProfile', '-NonInteractive', '-WindowStyle', 'Hidden', '-EncodedCommand']);
    const exe = powershellQuoted(backendPath(program));
    expect(Buffer.from(args[5]!, 'base64').toString('utf16le')).toBe(
      `Start-Sleep -Seconds 2; Copy-Item -LiteralPath '${powershellQuoted(downloaded)}' -Destination '${exe}' -Force; ` +
        `Start-Process -FilePath '${exe}'`,
    );
  }
});

test('a wrong digest, no digest and a missing file leave the program as it was', async () => {
  const { program, launcher, proof } = await installedCopy();
  const before = readFileSync(program);
  const siblings = readdirSync(path.dirname(program)).sort();
  const release = bench!.site.release('pellisar-2.0.exe', newBuild);
  const wrong = 'AB'.repeat(32);

  const cases: [string, Partial<Release>, RegExp][] = [
    [
      'wrong digest',
      { ...release, sha256: wrong },
      new RegExp(`^SHA-256 mismatch: expected ${wrong}, got ${release.sha256}$`),
    ],
    ['no digest', { url: release.url, size: release.size }, /контрольной суммы/],
    ['empty digest', { ...release, sha256: '' }, /контрольной суммы/],
    ['404', { ...release, url: `${bench!.site.base}/releases/gone.exe` }, /^Сервер обновлений ответил 404 Not Found$/],
  ];
  for (const [name, entry, complaint] of cases) {
    offer(entry);
    expect(await launcher.error('download_and_apply_update'), name).toMatch(complaint);
    expect(readFileSync(program).equals(before), name).toBe(true);
    expect(readdirSync(path.dirname(program)).sort(), name).toEqual(siblings);
  }
  // Without a digest nothing was even asked for.
  expect(bench!.site.requests.filter((request) => request.startsWith('GET /releases/'))).toHaveLength(2);
  expect(existsSync(proof)).toBe(false);
  // Still running, and still offering the update.
  expect(await launcher.invoke('check_launcher_update')).toMatchObject({ available: true });
});

test('a second update cannot start while one runs', async () => {
  const { program, launcher } = await installedCopy();
  const before = readFileSync(program);
  const stalled = bench!.doubles.scenario({ '/pellisar-2.0.exe': { fault: 'hang' } });
  offer({ url: stalled.url('/pellisar-2.0.exe'), size: 1, sha256: 'ab'.repeat(32) });

  const first = launcher.call('download_and_apply_update');
  await stalled.waitForRequests(1);
  expect(await launcher.error('download_and_apply_update')).toBe('Обновление уже выполняется');
  expect(stalled.log).toHaveLength(1);
  await launcher.kill();
  expect((await first).ok).toBe(false);
  expect(readFileSync(program).equals(before)).toBe(true);
});
