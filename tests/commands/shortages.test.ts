// A shortage of memory or threads is a labelled error, and the program lives on. Every road that
// reads outside data or starts work runs under a ladder of address-space limits and with new threads
// refused: it answers, with its result or a labelled error; the same road then works in plenty in the
// same program; and the program ends cleanly when asked. Then the faults of that kind one by one, and
// what each kind of document costs against its size. Linux: the limits need the native program.

import { createHash } from 'node:crypto';
import { existsSync, mkdtempSync, readdirSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { afterAll, beforeAll, describe, expect, test } from 'vitest';
import { bench as accountsBench, profileId } from '../support/accounts';
import { gameWorld, type GameWorld } from '../support/doubles/game-files.js';
import { javaProviderRoutes, runtimeArchive } from '../support/doubles/java';
import { loaderGame, loaderVersions, loaderWorld } from '../support/doubles/loaders.js';
import type { Answer as Served } from '../support/doubles/scenarios.js';
import { startDoubles, type Doubles } from '../support/doubles/server.js';
import { installGame, readVersion, startGameSession, type GameSession } from '../support/game';
import { backendPath, Headless, type Answer } from '../support/headless';
import { packIndex } from '../support/packs';
import { agentJar, installStandIn, useTestJava } from '../support/stand-in-game';
import {
  headlessUnder,
  liftLimits,
  MiB,
  peakResident,
  shortagesApply,
  ThreadRefusal,
  type Limits,
} from '../support/shortages';
import { webBench } from '../support/web';
import { writeZip } from '../support/zip';

let doubles: Doubles;
const threads = new ThreadRefusal();
const scratch = mkdtempSync(path.join(tmpdir(), 'pellisar-shortages-'));
beforeAll(async () => (doubles = await startDoubles()));
afterAll(async () => {
  await doubles.close();
  threads.dispose();
  rmSync(scratch, { recursive: true, force: true });
});

// A road with its services, started on `command`: `run` is what the pages do on it.
interface Opened {
  launcher: Headless;
  run(): Promise<Answer>;
  dispose(): Promise<void>;
}

interface Road {
  name: string;
  open(command: string[]): Promise<Opened>;
}

const answerOf = (work: Promise<unknown>): Promise<Answer> =>
  work.then(
    (value) => ({ ok: true, value }),
    (error: Error & { text?: string }) => ({ ok: false, error: error.text ?? error.message }),
  );

async function gameRoad(command: string[], world: GameWorld, services: Record<string, string> = {}) {
  const session = await startGameSession(doubles, world, world.routes, { command, services });
  return session;
}

function onSession(session: GameSession, run: () => Promise<unknown>): Opened {
  return { launcher: session.launcher, run: () => answerOf(run()), dispose: () => session.dispose() };
}

const credentials = { email: 'kuzya@example.org', password: 'пароль' };

// A Microsoft player and an Ely.by user who signs in with `credentials`.
const accountsOf = () => ({
  players: [{ id: profileId(), name: 'Steve' }],
  elyUsers: [{ login: credentials.email, password: credentials.password, profile: { id: profileId(), name: 'Кузя' } }],
});

// An instance of 1.20.1 whose game is a stand-in that prints a line and ends, on the test's Java.
async function launchable(command: string[], world = gameWorld()) {
  const session = await gameRoad(command, world);
  const instanceId = await session.launcher.invoke<string>('create_instance', {
    name: 'Мир',
    gameVersion: '1.20.1',
    loader: 'vanilla',
    loaderVersion: '',
    icon: null,
  });
  await installGame(session.launcher, '1.20.1', undefined, instanceId);
  const { mainClass } = readVersion(session, '1.20.1') as { mainClass: string };
  installStandIn(session, '1.20.1', mainClass, 'System.out.println("READY");');
  await useTestJava(session);
  // A launch answers once the game has ended, which a launch that fails never tells.
  const launch = async (extra: Record<string, unknown> = {}) => {
    const from = session.launcher.events.items.length;
    const answer = await session.launcher.invoke('launch_game', {
      instanceId,
      versionId: '1.20.1',
      username: 'Игрок',
      uuid: '00000000-0000-0000-0000-000000000001',
      token: 'token',
      accType: 'offline',
      serverIp: '',
      worldName: null,
      ...extra,
    });
    await session.launcher.nextEvent(`exit_${instanceId}`, from);
    return answer;
  };
  return { session, launch };
}

const roads: Road[] = [
  {
    name: 'a game install',
    open: async (command) => {
      const session = await gameRoad(command, gameWorld());
      return onSession(session, () => installGame(session.launcher, '1.20.1'));
    },
  },
  {
    name: 'a Forge install',
    open: async (command) => {
      const session = await gameRoad(command, loaderWorld().world);
      return onSession(session, () =>
        installGame(session.launcher, loaderGame, { name: 'forge', version: loaderVersions.forge }),
      );
    },
  },
  {
    name: 'a launch',
    open: async (command) => {
      const { session, launch } = await launchable(command);
      return onSession(session, () => launch());
    },
  },
  {
    name: 'a Java listing and download',
    open: async (command) => {
      const runtime = runtimeArchive({ major: 17, format: 'tar.gz', system: 'linux' });
      const scenario = doubles.scenario(javaProviderRoutes([{ major: 17, archive: runtime, system: 'linux' }]));
      const services = path.join(scratch, `services-${scenario.id}.json`);
      writeFileSync(
        services,
        JSON.stringify({
          adoptium_api: scenario.base,
          zulu_api: scenario.base,
          java_download_sources: [`${scenario.base}/files/`],
        }),
      );
      const launcher = Headless.start({ command, env: { PELLISAR_SERVICES: services } });
      const run = async () => [
        await launcher.invoke('list_java_build_options', { provider: 'adoptium', major: 17 }),
        await launcher.invoke('download_java_major', { major: 17 }),
      ];
      return { launcher, run: () => answerOf(run()), dispose: () => launcher.dispose() };
    },
  },
  {
    name: 'a sign-in by device code and by Ely.by',
    open: async (command) => {
      const place = await accountsBench(accountsOf());
      const launcher = place.start({}, command);
      const run = async () => {
        await launcher.invoke('ms_init_device_code');
        return launcher.invoke('login_elyby', credentials);
      };
      return { launcher, run: () => answerOf(run()), dispose: () => place.dispose() };
    },
  },
  {
    name: 'the news and the update check',
    open: async (command) => {
      const web = await webBench();
      web.site.news = [{ id: 'a', title: 'Заголовок', body: 'текст', date: '2024-06-01' }];
      const launcher = web.start({ command });
      const run = async () => [
        await launcher.invoke('fetch_launcher_news'),
        await launcher.invoke('check_launcher_update'),
      ];
      return { launcher, run: () => answerOf(run()), dispose: () => web.dispose() };
    },
  },
  {
    name: 'a pack install and import',
    open: async (command) => {
      const launcher = Headless.start({ command });
      const archive = path.join(launcher.home, 'пак.mrpack');
      writeZip(archive, [
        { name: 'modrinth.index.json', data: packIndex('Пак', []) },
        { name: 'overrides/config/a.txt', data: 'a'.repeat(4096) },
      ]);
      const run = async () => [
        await launcher.invoke('install_mrpack', { filePath: backendPath(archive), name: 'Пак' }),
        await importing(launcher, archive),
      ];
      return { launcher, run: () => answerOf(run()), dispose: () => launcher.dispose() };
    },
  },
];

// The import asks for its archive; one refused before it asks answers all the same.
function importing(launcher: Headless, archive: string): Promise<unknown> {
  const from = launcher.dialogs.items.length;
  void launcher.nextDialog(from).then((dialog) => launcher.answerDialog(dialog.dialog, backendPath(archive)));
  return launcher.invoke('import_instance', {});
}

// Low enough that threads, arenas and answers meet the limit; the lowest still lets the program start.
const ladder: { name: string; limits: Limits; threads?: number }[] = [
  ...[320, 384, 512, 768, 1024].map((size) => ({
    name: `an address space of ${size} MiB`,
    limits: { addressSpace: size * MiB },
  })),
  { name: 'no new thread', limits: {}, threads: 0 },
  { name: 'two more threads', limits: {}, threads: 2 },
];

// What a command may answer in a shortage: its result, or an error that says what went wrong. An
// answer the program could not give because it died is neither.
function expectAnswered(answer: Answer, road: string): void {
  if (answer.ok) return;
  expect(answer.error, road).not.toMatch(/^the program ended/);
  expect(answer.error.length, road).toBeGreaterThan(0);
}

describe.skipIf(!shortagesApply()).each(ladder)('with $name', ({ limits, threads: allowed }) => {
  test.each(roads)('$name answers, works again in plenty and ends cleanly', async (road) => {
    const command = allowed === undefined ? headlessUnder(limits) : ['env', ...environment(), ...headlessUnder(limits)];
    const opened = await road.open(command);
    try {
      // Refused once the program is up: without its own first threads it could not start at all.
      await opened.launcher.invoke('get_data_dir');
      if (allowed !== undefined) threads.refuse(allowed);
      const first = await opened.run();
      threads.allow();
      liftLimits(opened.launcher.pid);
      expectAnswered(first, road.name);
      expect(await opened.run(), `${road.name}, after ${JSON.stringify(first)}`).toEqual({
        ok: true,
        value: expect.anything(),
      });
      expect(await opened.launcher.close()).toBe(0);
    } finally {
      threads.allow();
      await opened.dispose();
    }
  });
});

function environment(): string[] {
  return Object.entries(threads.environment).map(([name, value]) => `${name}=${value}`);
}

// The routes of `world` whose path ends so answer bytes for as long as the program reads, the first
// `times`; the true file afterwards.
function endless(world: GameWorld, ending: string, times = 1): { world: GameWorld; routes: string[] } {
  const routes = Object.keys(world.routes).filter((route) => route.endsWith(ending));
  if (routes.length === 0) throw new Error(`no route ends with ${ending}`);
  const flood: Served = { body: 'x'.repeat(65536), endless: true };
  for (const route of routes)
    world.routes[route] = [...Array.from({ length: times }, () => flood), world.routes[route] as Served];
  return { world, routes };
}

// Text of `count` empty objects in a list: millions of values in a few megabytes.
const emptyObjects = (count: number) => `[${'{},'.repeat(count - 1)}{}]`;

const fileLimit = 256 * MiB;

describe.skipIf(!shortagesApply())('each fault of the kind', () => {
  // An endless answer in place of a file whose record gives its size: the program, whose files are
  // held to 256 MiB, would be ended by the system if it wrote on.
  test.each([
    { file: 'the client jar', world: () => endless(gameWorld(), '/client.jar'), loader: undefined },
    { file: 'the asset index', world: () => endless(gameWorld(), '/5.json'), loader: undefined },
    {
      file: 'the Forge installer',
      // Fetched by the library step and again by the Forge step.
      world: () => endless(loaderWorld().world, '-installer.jar', 2),
      loader: { name: 'forge' as const, version: loaderVersions.forge },
    },
  ])('an endless answer for $file stops at its size, and the next install works', async ({ world, loader }) => {
    const { world: served, routes } = world();
    const session = await startGameSession(doubles, served, served.routes, {
      command: headlessUnder({ fileSize: fileLimit }),
    });
    try {
      const gameVersion = loader ? loaderGame : '1.20.1';
      const answer = await answerOf(installGame(session.launcher, gameVersion, loader));
      // A step may fetch the file again and get it whole; one that gives up names the size.
      if (!answer.ok) expect(answer.error).toMatch(/longer than \d+ bytes/);
      expect(routes.flatMap((route) => session.scenario.requests(route)).length).toBeGreaterThan(0);
      expect(largestFile(session.dataRoot)).toBeLessThan(16 * MiB);
      // The same program, now that the files come whole.
      expect(await answerOf(installGame(session.launcher, gameVersion, loader))).toMatchObject({ ok: true });
      expect(await session.launcher.close()).toBe(0);
    } finally {
      await session.dispose();
    }
  });

  test('an endless answer for the agent of an Ely.by launch stops at its ceiling, and the next launch works', async () => {
    const agent = agentJar();
    const world = gameWorld();
    world.json('/authlib/artifact/latest.json', {
      download_url: '{{base}}/authlib/agent.jar',
      checksums: { sha256: createHash('sha256').update(agent).digest('hex') },
    });
    world.file('/authlib/agent.jar', agent);
    world.routes['/authlib/agent.jar'] = [
      { body: 'x'.repeat(65536), endless: true },
      world.routes['/authlib/agent.jar'] as Served,
    ];
    const services = world.services;
    world.services = (base) => ({
      ...services(base),
      authlib_injector: `${base}/authlib`,
      elyby_auth: `${base}/elyby`,
    });
    const { session, launch } = await launchable(headlessUnder({ fileSize: fileLimit }), world);
    try {
      const uuid = '00000000-0000-0000-0000-000000000002';
      await session.launcher.invoke('save_profiles', {
        profiles: {
          accounts: [{ id: `elyby-${uuid}`, username: 'Игрок', uuid, token: 'ely-tok', acc_type: 'elyby' }],
          active_account_id: `elyby-${uuid}`,
        },
      });
      const elyby = { accType: 'elyby', uuid, token: 'ely-tok' };
      expect(await answerOf(launch(elyby))).toMatchObject({
        ok: false,
        error: expect.stringMatching(/longer than 16777216 bytes/),
      });
      expect(largestFile(session.dataRoot)).toBeLessThan(32 * MiB);
      expect(await launch(elyby)).toBe('Игра запущена');
      expect(await session.launcher.close()).toBe(0);
    } finally {
      await session.dispose();
    }
  });

  test('a sign-in answer of millions of empty values is refused in bounded memory, and the next sign-in works', async () => {
    const place = await accountsBench(accountsOf());
    const scenario = doubles.scenario({
      'POST /consumers/oauth2/v2.0/devicecode': { body: emptyObjects(5_500_000), contentType: 'application/json' },
    });
    const launcher = place.start({ microsoft_login: scenario.base }, headlessUnder({ addressSpace: 768 * MiB }));
    try {
      expect(await launcher.error('ms_init_device_code')).toMatch(/too many values for a document of 16500001 bytes/);
      expect(peakResident(launcher.pid)).toBeLessThan(256 * MiB);
      liftLimits(launcher.pid);
      const good = place.start({}, headlessUnder({ addressSpace: 512 * MiB }));
      expect(await good.invoke('ms_init_device_code')).toMatchObject({ user_code: expect.any(String) });
      expect(await launcher.invoke('login_elyby', credentials)).toMatchObject({ username: expect.any(String) });
    } finally {
      await place.dispose();
    }
  });

  test('a pack index of millions of empty values is refused in bounded memory, and the next import works', async () => {
    const launcher = Headless.start({ command: headlessUnder({ addressSpace: 512 * MiB }) });
    try {
      const bomb = path.join(launcher.home, 'бомба.mrpack');
      const index = packIndex('Бомба', []).replace(/}$/, `,"x":${emptyObjects(2_700_000)}}`);
      writeZip(bomb, [{ name: 'modrinth.index.json', data: index }]);
      expect(statSync(bomb).size).toBeLessThan(64 * 1024);
      expect(await launcher.error('install_mrpack', { filePath: backendPath(bomb), name: 'Бомба' })).toMatch(
        /too many values for a document of \d+ bytes/,
      );
      expect(await answerOf(importing(launcher, bomb))).toMatchObject({
        ok: false,
        error: expect.stringMatching(/too many values for a document of \d+ bytes/),
      });
      expect(peakResident(launcher.pid)).toBeLessThan(256 * MiB);
      const good = path.join(launcher.home, 'пак.mrpack');
      writeZip(good, [{ name: 'modrinth.index.json', data: packIndex('Пак', []) }]);
      expect(await answerOf(importing(launcher, good))).toMatchObject({ ok: true });
      expect(await launcher.close()).toBe(0);
    } finally {
      await launcher.dispose();
    }
  });
});

function largestFile(folder: string): number {
  if (!existsSync(folder)) return 0;
  return Math.max(
    0,
    ...readdirSync(folder, { recursive: true, withFileTypes: true })
      .filter((entry) => entry.isFile())
      .map((entry) => statSync(path.join(entry.parentPath, entry.name)).size),
  );
}

// The largest document of each kind, in the services' shape and near the size an answer may have,
// or made of empty values: what reading it costs, above what the program held before, against its size.
interface Document {
  kind: string;
  body: string;
  read(limits: Limits): Promise<{ launcher: Headless; answer: () => Promise<Answer>; dispose(): Promise<void> }>;
}

const manifestEntry = (i: number) => ({
  id: `1.${i}`,
  type: 'release',
  url: `https://piston-meta.mojang.com/v1/packages/${createHash('sha1').update(String(i)).digest('hex')}/1.${i}.json`,
  time: '2024-12-03T10:24:48+00:00',
  releaseTime: '2024-12-03T10:12:57+00:00',
  sha1: createHash('sha1').update(`v${i}`).digest('hex'),
  complianceLevel: 1,
});
const manifest = JSON.stringify({
  latest: { release: '1.0', snapshot: '1.0' },
  versions: Array.from({ length: 30_000 }, (_, i) => manifestEntry(i)),
});
const news = Array.from({ length: 20_000 }, (_, i) => ({
  id: `n${i}`,
  title: `Заголовок ${i}`,
  body: '**текст** новости '.repeat(10),
  date: '2024-06-01',
  pinned: i % 7 === 0,
  image: `https://pellisar.example/news/${i}.png`,
  tag: 'release',
}));

const documents: Document[] = [
  {
    kind: 'a version manifest',
    body: manifest,
    read: async (limits) => {
      const world = gameWorld();
      world.routes['/meta/mc/game/version_manifest_v2.json'] = { body: manifest, contentType: 'application/json' };
      const session = await gameRoad(headlessUnder(limits), world);
      return {
        launcher: session.launcher,
        answer: () => answerOf(session.launcher.invoke('fetch_vanilla_versions')),
        dispose: () => session.dispose(),
      };
    },
  },
  {
    kind: 'the news',
    body: JSON.stringify(news),
    read: async (limits) => {
      const web = await webBench();
      web.site.news = news;
      const launcher = web.start({ command: headlessUnder(limits) });
      return { launcher, answer: () => answerOf(launcher.invoke('fetch_launcher_news')), dispose: () => web.dispose() };
    },
  },
  {
    kind: 'a device-code answer of empty objects',
    body: emptyObjects(5_500_000),
    read: async (limits) => {
      const place = await accountsBench();
      const scenario = doubles.scenario({
        'POST /consumers/oauth2/v2.0/devicecode': { body: emptyObjects(5_500_000), contentType: 'application/json' },
      });
      const launcher = place.start({ microsoft_login: scenario.base }, headlessUnder(limits));
      return {
        launcher,
        answer: () => answerOf(launcher.invoke('ms_init_device_code')),
        dispose: () => place.dispose(),
      };
    },
  },
  {
    kind: 'a pack index of empty objects',
    body: packIndex('Бомба', []).replace(/}$/, `,"x":${emptyObjects(2_700_000)}}`),
    read: async (limits) => {
      const launcher = Headless.start({ command: headlessUnder(limits) });
      const bomb = path.join(launcher.home, 'бомба.mrpack');
      writeZip(bomb, [{ name: 'modrinth.index.json', data: documents[3]!.body }]);
      return {
        launcher,
        answer: () => answerOf(launcher.invoke('install_mrpack', { filePath: backendPath(bomb), name: 'Бомба' })),
        dispose: () => launcher.dispose(),
      };
    },
  },
];

// A small multiple: the text as received and as decoded, and the values read from it.
const costPerByte = 16;

describe.skipIf(!shortagesApply())('the peak against the size', () => {
  const rows: string[] = [];
  afterAll(() => console.log(['document, limit: size, peak above the start, ratio, answer', ...rows].join('\n')));

  test.each(documents)('of $kind stays a small multiple of it under every limit', async (document) => {
    const size = Buffer.byteLength(document.body);
    for (const { name, limits } of ladder.filter((rung) => rung.threads === undefined)) {
      const reading = await document.read(limits);
      try {
        await reading.launcher.invoke('get_data_dir');
        const before = peakResident(reading.launcher.pid);
        const answer = await reading.answer();
        const peak = peakResident(reading.launcher.pid) - before;
        rows.push(
          `${document.kind}, ${name}: ${(size / MiB).toFixed(1)} MiB, ${(peak / MiB).toFixed(1)} MiB, ` +
            `${(peak / size).toFixed(1)}x, ${answer.ok ? 'read' : answer.error.slice(0, 100)}`,
        );
        expectAnswered(answer, document.kind);
        expect(peak, `${document.kind}, ${name}`).toBeLessThan(costPerByte * size);
        expect(await reading.launcher.invoke('get_data_dir')).toEqual(expect.any(String));
      } finally {
        await reading.dispose();
      }
    }
  });
});
