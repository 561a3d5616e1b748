import { existsSync, readdirSync, readFileSync, writeFileSync, rmSync } from 'node:fs';
import { afterAll, beforeAll, describe, expect, test } from 'vitest';
import { gameWorld, type GameWorld } from '../support/doubles/game-files.js';
import type { Answer, Routes } from '../support/doubles/scenarios.js';
import { startDoubles, type Doubles } from '../support/doubles/server.js';
import {
  backendFile,
  dataFile,
  downloadGameFiles,
  filesBelow,
  installGame,
  readVersion,
  startGameSession,
  type GameSession,
} from '../support/game';

let doubles: Doubles;
beforeAll(async () => (doubles = await startDoubles()));
afterAll(() => doubles.close());

const version = '1.20.1';
const libraryRoute = '/libraries/com/mojang/brigadier/1.1.8/brigadier-1.1.8.jar';
const libraryFile = ['libraries', 'com', 'mojang', 'brigadier', '1.1.8', 'brigadier-1.1.8.jar'];

// The route answers with the true file spoiled by `faults` first, and whole afterwards.
function faulty(world: GameWorld, route: string, faults: Answer[]): Routes {
  const good = world.routes[route];
  if (!good || Array.isArray(good)) throw new Error(`no single answer at ${route}`);
  return { ...world.routes, [route]: [...faults.map((fault) => ({ ...good, ...fault })), good] };
}

function routeOf(world: GameWorld, predicate: (route: string) => boolean): string {
  const route = [...world.files.keys()].find(predicate);
  if (!route) throw new Error('no such route');
  return route;
}

function partFiles(session: GameSession): string[] {
  return filesBelow(session.dataRoot).filter((file) => file.includes('.part-'));
}

function lastProgress(session: GameSession): unknown {
  return session.launcher.events.items.filter((event) => event.event === 'download_progress').at(-1)?.payload;
}

async function installVersion(session: GameSession): Promise<void> {
  await session.launcher.invoke('install_version', { versionId: version, url: '' });
}

describe('a library that cannot be had', () => {
  test.each([
    {
      fault: 'a wrong hash',
      answers: [{ fault: 'corrupt' }, { fault: 'corrupt' }, { fault: 'corrupt' }] as Answer[],
      error: 'Неверный хэш для ',
    },
    { fault: 'a 404', answers: [{ status: 404 }] as Answer[], error: 'File not found' },
    // A body that breaks off has had its chance: the file is not asked for again in that run.
    { fault: 'a cut connection', answers: [{ fault: 'cut' }] as Answer[], error: 'Request error: ' },
  ])('after $fault leaves no file, fails naming it, and the next run completes', async ({ answers, error }) => {
    const world = gameWorld();
    const session = await startGameSession(doubles, world, faulty(world, libraryRoute, answers));
    try {
      await installVersion(session);
      const text = await session.launcher.error('download_game_files', { versionId: version, instanceId: 'inst' });
      expect(text).toContain(`Custom: Не удалось скачать ${backendFile(session, ...libraryFile)}`);
      expect(text).toContain(error);
      expect(session.scenario.requests(libraryRoute)).toHaveLength(answers.length);
      expect(existsSync(dataFile(session, ...libraryFile))).toBe(false);
      expect(partFiles(session)).toEqual([]);
      // The rest of the batch still ran, and the pages' progress is cleared.
      expect(existsSync(dataFile(session, 'libraries', 'org', 'lwjgl', 'lwjgl', '3.3.1', 'lwjgl-3.3.1.jar'))).toBe(
        true,
      );
      expect(lastProgress(session)).toEqual({
        task_name: '',
        downloaded: 0,
        total: 0,
        instance_id: 'inst',
        silent: true,
      });

      await downloadGameFiles(session.launcher, version);
      expect(readFileSync(dataFile(session, ...libraryFile))).toEqual(world.files.get(libraryRoute)?.bytes);
    } finally {
      await session.dispose();
    }
  });
});

test('two downloads of one version at once both finish, each leaving the other its files', async () => {
  const world = gameWorld();
  const session = await startGameSession(doubles, world);
  try {
    await installVersion(session);
    const runs = ['first', 'second'].map((instanceId) =>
      session.launcher.call('download_game_files', { versionId: version, instanceId }),
    );
    expect(await Promise.all(runs)).toEqual([
      { ok: true, value: 'Файлы скачаны' },
      { ok: true, value: 'Файлы скачаны' },
    ]);
    expect(readFileSync(dataFile(session, ...libraryFile))).toEqual(world.files.get(libraryRoute)?.bytes);
    expect(partFiles(session)).toEqual([]);
  } finally {
    await session.dispose();
  }
});

describe('assets', () => {
  test('a missing object is passed over, and fetched by the next run', async () => {
    const world = gameWorld();
    const route = routeOf(world, (route) => route.startsWith('/assets/'));
    const session = await startGameSession(doubles, world, faulty(world, route, [{ status: 404 }]));
    try {
      await installGame(session.launcher, version);
      const object = ['assets', 'objects', ...route.slice('/assets/'.length).split('/')];
      expect(existsSync(dataFile(session, ...object))).toBe(false);
      await downloadGameFiles(session.launcher, version);
      expect(readFileSync(dataFile(session, ...object))).toEqual(world.files.get(route)?.bytes);
    } finally {
      await session.dispose();
    }
  });

  test('an index with a wrong hash fails the download; one that does not parse is fetched again', async () => {
    const world = gameWorld();
    const indexRoute = routeOf(world, (route) => route.endsWith('/5.json'));
    const corrupt: Answer = { fault: 'corrupt', faultAt: 3 };
    const session = await startGameSession(doubles, world, faulty(world, indexRoute, [corrupt, corrupt, corrupt]));
    const index = () => dataFile(session, 'assets', 'indexes', '5.json');
    try {
      await installVersion(session);
      expect(await session.launcher.error('download_game_files', { versionId: version })).toContain(
        `Не удалось скачать ${backendFile(session, 'assets', 'indexes', '5.json')}`,
      );
      expect(existsSync(index())).toBe(false);
      await downloadGameFiles(session.launcher, version);

      writeFileSync(index(), '{"objects": {');
      const objects = dataFile(session, 'assets', 'objects');
      for (const folder of readdirSync(objects))
        rmSync(dataFile(session, 'assets', 'objects', folder), { recursive: true });
      const before = session.scenario.requests(indexRoute).length;
      await downloadGameFiles(session.launcher, version);
      expect(session.scenario.requests(indexRoute)).toHaveLength(before + 1);
      expect(readFileSync(index())).toEqual(world.files.get(indexRoute)?.bytes);
      expect(filesBelow(objects)).toHaveLength(3);
    } finally {
      await session.dispose();
    }
  });
});

describe('the client jar', () => {
  test('a kill in mid-download leaves no jar under its name, and the next run completes', async () => {
    const world = gameWorld();
    const jarRoute = routeOf(
      world,
      (route) =>
        route.endsWith('/client.jar') && world.files.get(route)?.bytes.toString().startsWith('client 1.20.1') === true,
    );
    const session = await startGameSession(
      doubles,
      world,
      faulty(world, jarRoute, [{ fault: 'stall', faultAt: 1000 }]),
    );
    const jar = () => dataFile(session, 'versions', version, `${version}.jar`);
    try {
      await installVersion(session);
      void session.launcher.call('download_game_files', { versionId: version });
      // The first thousand bytes have reached a sibling of the jar when the program dies.
      await until(() =>
        partFiles(session).some((file) => file.startsWith(`versions/${version}/`) && partSize(session, file) === 1000),
      );
      await session.launcher.kill();
      expect(existsSync(jar())).toBe(false);

      await session.restart();
      await downloadGameFiles(session.launcher, version);
      expect(readFileSync(jar())).toEqual(world.files.get(jarRoute)?.bytes);
      expect(partFiles(session)).toEqual([]);
      expect(readVersion(session, version).id).toBe(version);
    } finally {
      await session.dispose();
    }
  });
});

function partSize(session: GameSession, file: string): number {
  try {
    return readFileSync(dataFile(session, ...file.split('/'))).length;
  } catch {
    return -1;
  }
}

// Checks `condition` each time the event loop comes round, until it holds.
async function until(condition: () => boolean): Promise<void> {
  while (!condition()) await new Promise((resolve) => setImmediate(resolve));
}

// The doubles speak no TLS, so an https address of theirs, reached through the proxy's tunnel, fails
// after the proxy's "200 Connection established": that status is the proxy's, not the answer's.
describe('behind a proxy, a TLS failure inside the tunnel', () => {
  async function useProxy(session: GameSession): Promise<void> {
    const settings = await session.launcher.invoke<Record<string, unknown>>('load_settings');
    await session.launcher.invoke('save_settings', { settings: { ...settings, download_proxy_url: doubles.proxy } });
  }
  const tunnels = () => doubles.proxied.filter((record) => record.method === 'CONNECT').length;

  test("is a manifest request that could not be sent, in the client's own words", async () => {
    const world = gameWorld();
    const services = world.services;
    world.services = (base) => ({ ...services(base), game_meta: base.replace(/^http:/, 'https:') });
    const session = await startGameSession(doubles, world);
    try {
      await useProxy(session);
      expect(await session.launcher.error('fetch_vanilla_versions')).toMatch(
        /^error sending request for url \(https:\/\/127\.0\.0\.1:\d+\/s\/[^/]+\/mc\/game\/version_manifest_v2\.json\): ./,
      );
    } finally {
      await session.dispose();
    }
  });

  test('is a game file tried three times', async () => {
    const world = gameWorld();
    const session = await startGameSession(doubles, world);
    try {
      await installVersion(session);
      const record = readVersion(session, version) as {
        libraries: { downloads: { artifact: { url: string } } }[];
      };
      const library = record.libraries.find((entry) => entry.downloads.artifact.url.endsWith(libraryRoute));
      library!.downloads.artifact.url = library!.downloads.artifact.url.replace(/^http:/, 'https:');
      writeFileSync(dataFile(session, 'versions', version, `${version}.json`), JSON.stringify(record));
      await useProxy(session);
      const before = tunnels();
      const text = await session.launcher.error('download_game_files', { versionId: version, instanceId: 'inst' });
      expect(text).toContain(`Custom: Не удалось скачать ${backendFile(session, ...libraryFile)}: Request error: `);
      expect(tunnels() - before).toBe(3);
    } finally {
      await session.dispose();
    }
  });
});
