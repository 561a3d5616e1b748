import { createHash } from 'node:crypto';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { afterAll, beforeAll, describe, expect, test } from 'vitest';
import { gameWorld, nativeFileName } from '../support/doubles/game-files.js';
import { startDoubles, type Doubles } from '../support/doubles/server.js';
import {
  dataFile,
  downloadGameFiles,
  fileRequests,
  filesBelow,
  installGame,
  readVersion,
  startGameSession,
} from '../support/game';
import { backendSystem, headlessCommand, type ReceivedEvent } from '../support/headless';

let doubles: Doubles;
beforeAll(async () => (doubles = await startDoubles()));
afterAll(() => doubles.close());

const system = backendSystem();

function progressEvents(events: ReceivedEvent[], from = 0) {
  return events
    .slice(from)
    .filter((event) => event.event === 'download_progress')
    .map((event) => event.payload as Record<string, unknown>);
}

describe('installing vanilla versions', () => {
  test.each([
    { version: '1.20.1', natives: [] as string[] },
    { version: '1.8.9', natives: [nativeFileName[system]] },
  ])('$version installs whole, and a second run downloads nothing', async ({ version, natives }) => {
    const world = gameWorld();
    const session = await startGameSession(doubles, world);
    try {
      expect(await installGame(session.launcher, version)).toBe(version);

      // Every file this system needs is in place with the bytes served; other systems' files never came.
      for (const route of fileRequests(session)) {
        const served = world.files.get(route);
        expect(served, route).toBeDefined();
      }
      for (const route of world.neverFetched) expect(session.scenario.requests(route)).toEqual([]);
      const record = readVersion(session, version) as {
        downloads: { client: { url: string } };
        assetIndex: { id: string };
      };
      expect(readFileSync(dataFile(session, 'versions', version, `${version}.jar`))).toEqual(
        world.files.get(new URL(record.downloads.client.url).pathname.replace(/^\/s\/[^/]+/, ''))?.bytes,
      );
      expect(filesBelow(dataFile(session, 'assets', 'indexes'))).toEqual([`${record.assetIndex.id}.json`]);
      for (const route of fileRequests(session).filter((route) => route.startsWith('/libraries/')))
        expect(readFileSync(dataFile(session, 'libraries', ...route.slice('/libraries/'.length).split('/')))).toEqual(
          world.files.get(route)?.bytes,
        );
      for (const route of fileRequests(session).filter((route) => route.startsWith('/assets/')))
        expect(
          readFileSync(dataFile(session, 'assets', 'objects', ...route.slice('/assets/'.length).split('/'))),
        ).toEqual(world.files.get(route)?.bytes);
      expect(filesBelow(dataFile(session, 'versions', version, 'natives'))).toEqual(natives);
      expect(filesBelow(session.dataRoot).filter((file) => file.includes('.part-'))).toEqual([]);

      const progress = progressEvents(session.launcher.events.items);
      expect(progress.length).toBeGreaterThan(0);
      expect(progress.every((payload) => payload.instance_id === 'inst' && payload.silent === undefined)).toBe(true);

      const before = session.scenario.log.length;
      const eventsBefore = session.launcher.events.items.length;
      await session.restart();
      expect(await installGame(session.launcher, version)).toBe(version);
      expect(fileRequests(session, before)).toEqual([]);
      expect(progressEvents(session.launcher.events.items, eventsBefore)).toEqual([]);
      expect(filesBelow(dataFile(session, 'versions', version, 'natives'))).toEqual(natives);
    } finally {
      await session.dispose();
    }
  });

  // A batch takes its client, and the settings that make it, once: not for each file it fetches.
  test.skipIf(system === 'windows')('an install reads the settings once a batch, not once a file', async () => {
    const world = gameWorld();
    const extra = Array.from({ length: 40 }, (_, i) => ({
      name: `extra:x${i}:1`,
      path: `extra/x${i}/1/x${i}-1.jar`,
      bytes: Buffer.from(`extra library ${i}`),
    }));
    for (const library of extra) world.file(`/libraries/${library.path}`, library.bytes);
    const traceFolder = mkdtempSync(path.join(tmpdir(), 'pellisar-trace-'));
    const trace = path.join(traceFolder, 'opened');
    const command = ['strace', '-f', '-qq', '-e', 'trace=openat', '-o', trace, ...headlessCommand()];
    const session = await startGameSession(doubles, world, undefined, { command });
    try {
      const { launcher } = session;
      await launcher.invoke('save_settings', { settings: await launcher.invoke('load_settings') });
      await launcher.invoke('install_version', { versionId: '1.20.1', url: '' });
      const record = readVersion(session, '1.20.1') as { libraries: unknown[] };
      record.libraries.push(
        ...extra.map(({ name, path: file, bytes }) => ({
          name,
          downloads: {
            artifact: {
              path: file,
              url: `${session.scenario.base}/libraries/${file}`,
              sha1: createHash('sha1').update(bytes).digest('hex'),
              size: bytes.length,
            },
          },
        })),
      );
      writeFileSync(dataFile(session, 'versions', '1.20.1', '1.20.1.json'), JSON.stringify(record));
      await downloadGameFiles(launcher, '1.20.1');
      const reads = readFileSync(trace, 'utf8')
        .split('\n')
        .filter((line) => line.includes('settings.json"')).length;
      expect(fileRequests(session).length).toBeGreaterThan(extra.length);
      expect(reads).toBeLessThan(extra.length / 4);
    } finally {
      await session.dispose();
      rmSync(traceFolder, { recursive: true, force: true });
    }
  });

  test('the stored record keeps every member the service sent, keys in byte order', async () => {
    const session = await startGameSession(doubles, gameWorld());
    try {
      await session.launcher.invoke('install_version', { versionId: '1.8.9', url: 'ignored' });
      const text = readFileSync(dataFile(session, 'versions', '1.8.9', '1.8.9.json'), 'utf8');
      const record = JSON.parse(text) as Record<string, unknown>;
      expect(Object.keys(record)).toEqual(Object.keys(record).sort());
      expect(record.minecraftArguments).toContain('${auth_player_name}');
      expect(text).toContain('\n  "assetIndex": {');
    } finally {
      await session.dispose();
    }
  });

  test('lookups that cannot succeed answer their own texts', async () => {
    const session = await startGameSession(doubles, gameWorld());
    try {
      const { launcher } = session;
      expect(await launcher.error('install_version', { versionId: '1.99', url: '' })).toBe(
        'Custom: Version 1.99 not found in manifest',
      );
      expect(await launcher.error('install_version', { versionId: '1.20.1' })).toMatch(
        /^invalid args `url` for command `install_version`/,
      );
      expect(await launcher.error('download_game_files', { versionId: '1.99' })).toBe('Custom: Version not found');
      expect(await launcher.error('download_game_files', { versionId: '..' })).toBe('Custom: Version not found');
      expect(await launcher.invoke('extract_natives', { versionId: 'anything' })).toBe('ОК');
    } finally {
      await session.dispose();
    }
  });
});
