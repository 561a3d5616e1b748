import { existsSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import path from 'node:path';
import { afterAll, beforeAll, describe, expect, test } from 'vitest';
import {
  installerMainClass,
  loaderGame,
  loaderVersions,
  loaderWorld,
  forgeOutput,
  neoforgeOutput,
  slimOutput,
  mavenPath,
  wrapper,
  wrapperMainClass,
  type LoaderName,
} from '../support/doubles/loaders.js';
import type { Answer } from '../support/doubles/scenarios.js';
import { startDoubles, type Doubles } from '../support/doubles/server.js';
import {
  dataFile,
  downloadGameFiles,
  fileRequests,
  installGame,
  readVersion,
  startGameSession,
  writeFile,
} from '../support/game';

let doubles: Doubles;
beforeAll(async () => (doubles = await startDoubles()));
afterAll(() => doubles.close());

describe('installing a loader', () => {
  test.each([
    { loader: 'fabric', given: undefined, mainClass: 'net.fabricmc.loader.impl.launch.knot.KnotClient' },
    { loader: 'quilt', given: undefined, mainClass: 'org.quiltmc.loader.impl.launch.knot.KnotClient' },
    { loader: 'forge', given: loaderVersions.forge, mainClass: wrapperMainClass },
    { loader: 'neoforge', given: loaderVersions.neoforge, mainClass: wrapperMainClass },
  ] as { loader: LoaderName; given?: string; mainClass: string }[])(
    '$loader installs its files, and a second run downloads none',
    async ({ loader, given, mainClass }) => {
      const { world, loaders } = loaderWorld();
      const session = await startGameSession(doubles, world);
      try {
        const versionId = await installGame(session.launcher, loaderGame, { name: loader, version: given });
        expect(versionId).toBe(`${loader}-${loaderVersions[loader]}-${loaderGame}`);
        const record = readVersion(session, versionId);
        expect(record).toMatchObject({ id: versionId, inheritsFrom: loaderGame, mainClass });
        for (const file of loaders.files(loader)) expect(fileRequests(session), file.route).toContain(file.route);
        // Forge and NeoForge require the game's own component, whose libraries join the record.
        const requiresGame = loader === 'forge' || loader === 'neoforge';
        expect(session.scenario.requests(`/v1/net.minecraft/${loaderGame}.json`)).toHaveLength(requiresGame ? 1 : 0);
        const brigadier = (record.libraries as { name: string }[]).filter((entry) => entry.name.includes('brigadier'));
        expect(brigadier).toHaveLength(requiresGame ? 2 : 1);
        // The loader's version uses the client jar of the game version it builds on.
        expect(existsSync(dataFile(session, 'versions', loaderGame, `${loaderGame}.jar`))).toBe(true);

        const before = session.scenario.log.length;
        await session.restart();
        await installGame(session.launcher, loaderGame, { name: loader, version: given });
        expect(fileRequests(session, before)).toEqual([]);
      } finally {
        await session.dispose();
      }
    },
  );

  test.each([
    { loader: 'forge', output: forgeOutput },
    { loader: 'neoforge', output: neoforgeOutput },
  ] as { loader: LoaderName; output: string }[])(
    '$loader leaves its wrapper profile only once the processors have written their files',
    async ({ loader, output }) => {
      const { world } = loaderWorld();
      const session = await startGameSession(doubles, world);
      try {
        const versionId = await installGame(session.launcher, loaderGame, {
          name: loader,
          version: loaderVersions[loader],
        });
        // Every library of the installer's own profile is here, but the processors have not run.
        expect(readVersion(session, versionId).mainClass).toBe(wrapperMainClass);
        expect(existsSync(dataFile(session, 'versions', versionId, 'installer.jar'))).toBe(true);
        const makeOutput = (made: string) =>
          writeFile(dataFile(session, 'libraries', ...mavenPath(made).split('/')), 'made by a processor');

        // One output alone is not enough: the processors run as a whole or not at all.
        makeOutput(output);
        await downloadGameFiles(session.launcher, versionId);
        expect(readVersion(session, versionId).mainClass).toBe(wrapperMainClass);

        makeOutput(slimOutput);
        await downloadGameFiles(session.launcher, versionId);
        const record = readVersion(session, versionId);
        expect(record).toMatchObject({ id: versionId, inheritsFrom: loaderGame, mainClass: installerMainClass });
        // What the launch needs from the old record stays; the wrapper's own members go.
        expect(Object.keys(record).sort()).toEqual([
          'arguments',
          'assetIndex',
          'assets',
          'id',
          'inheritsFrom',
          'javaVersion',
          'libraries',
          'mainClass',
        ]);

        // A later install of the same version keeps the converted record as it is.
        const converted = readFileSync(dataFile(session, 'versions', versionId, `${versionId}.json`));
        await session.launcher.invoke('install_forge', {
          instanceId: 'inst',
          gameVersion: loaderGame,
          loaderVersion: loaderVersions[loader],
          loaderName: loader,
        });
        expect(readFileSync(dataFile(session, 'versions', versionId, `${versionId}.json`))).toEqual(converted);
      } finally {
        await session.dispose();
      }
    },
  );

  test('two downloads of one Forge version at once both finish, each copy whole', async () => {
    const { world } = loaderWorld();
    const session = await startGameSession(doubles, world);
    try {
      const versionId = await installGame(session.launcher, loaderGame, {
        name: 'forge',
        version: loaderVersions.forge,
      });
      const copies = [
        dataFile(session, 'versions', versionId, 'installer.jar'),
        dataFile(session, 'libraries', 'net', 'minecraft', 'client', loaderGame, `client-${loaderGame}-official.jar`),
      ];
      const wanted = copies.map((copy) => readFileSync(copy));
      // The copies are made from files already here, so each round races on them alone.
      for (let round = 0; round < 5; ++round) {
        for (const copy of copies) rmSync(copy);
        await Promise.all([
          downloadGameFiles(session.launcher, versionId),
          downloadGameFiles(session.launcher, versionId),
        ]);
        expect(copies.map((copy) => readFileSync(copy))).toEqual(wanted);
      }
      for (const copy of copies)
        expect(readdirSync(path.dirname(copy)).filter((name) => name.includes('.part'))).toEqual([]);
    } finally {
      await session.dispose();
    }
  });

  test('Forge copies the client jar into the Maven layout the installer expects', async () => {
    const { world } = loaderWorld();
    const session = await startGameSession(doubles, world);
    try {
      await installGame(session.launcher, loaderGame, { name: 'forge', version: loaderVersions.forge });
      expect(
        readFileSync(
          dataFile(session, 'libraries', 'net', 'minecraft', 'client', loaderGame, `client-${loaderGame}-official.jar`),
        ),
      ).toEqual(readFileSync(dataFile(session, 'versions', loaderGame, `${loaderGame}.jar`)));
    } finally {
      await session.dispose();
    }
  });

  test.each([
    { made: 'the wrapper, with no address of its own nor a repository for it', library: wrapper, fails: true },
    { made: 'a file the processors make on the first start', library: forgeOutput, fails: false },
  ])('a Forge library that cannot be fetched: $made', async ({ library, fails }) => {
    const { world } = loaderWorld();
    const route = `/v1/net.minecraftforge/${loaderVersions.forge}.json`;
    const profile = JSON.parse((world.routes[route] as { body: string }).body) as { libraries: { name: string }[] };
    profile.libraries = [...profile.libraries.filter((entry) => entry.name !== library), { name: library }];
    world.json(route, profile);
    const session = await startGameSession(doubles, world, world.routes, { services: { launcher_meta_maven: '' } });
    try {
      const { launcher } = session;
      const manifest = await launcher.invoke<{ versions: { id: string; url: string }[] }>('fetch_vanilla_versions');
      const url = manifest.versions.find((entry) => entry.id === loaderGame)?.url;
      await launcher.invoke('install_version', { versionId: loaderGame, url });
      const versionId = await launcher.invoke<string>('install_forge', {
        instanceId: 'inst',
        gameVersion: loaderGame,
        loaderVersion: loaderVersions.forge,
        loaderName: 'forge',
      });
      const answer = launcher.call('download_game_files', { versionId, instanceId: 'inst' });
      const file = mavenPath(library).split('/').at(-1)!;
      if (fails)
        expect(await answer).toEqual({
          ok: false,
          error: expect.stringMatching(`^Custom: Не удалось скачать .*${file}: `),
        });
      else expect(await answer).toEqual({ ok: true, value: 'Файлы скачаны' });
    } finally {
      await session.dispose();
    }
  });

  test('a Maven file that the library step missed and the Forge step fetched is no failure', async () => {
    const { world } = loaderWorld();
    const installer = `net.minecraftforge:forge:${loaderGame}-${loaderVersions.forge}:installer`;
    const route = `/forge-maven/${mavenPath(installer)}`;
    const session = await startGameSession(doubles, world);
    try {
      const versionId = await installGame(session.launcher, loaderGame, {
        name: 'forge',
        version: loaderVersions.forge,
      });
      const { rmSync } = await import('node:fs');
      rmSync(dataFile(session, 'libraries', ...mavenPath(installer).split('/')));
      rmSync(dataFile(session, 'versions', versionId, 'installer.jar'));
      // Every try of the library step is refused; the Forge step's own fetch is answered.
      world.routes[`GET ${route}`] = [{ status: 503 }, { status: 503 }, { status: 503 }, world.routes[route] as Answer];
      expect(await session.launcher.call('download_game_files', { versionId, instanceId: 'inst' })).toEqual({
        ok: true,
        value: 'Файлы скачаны',
      });
      expect(existsSync(dataFile(session, 'versions', versionId, 'installer.jar'))).toBe(true);
    } finally {
      await session.dispose();
    }
  });

  test('a dependency that cannot be fetched fails the install and keeps the earlier record', async () => {
    const { world } = loaderWorld();
    const route = `/v1/net.fabricmc.intermediary/${loaderGame}.json`;
    const served = world.routes[route] as Answer;
    const session = await startGameSession(doubles, world, {
      ...world.routes,
      [route]: [served, { status: 404, body: 'gone' }],
    });
    try {
      const versionId = await session.launcher.invoke<string>('install_fabric', { versionId: loaderGame });
      const earlier = readFileSync(dataFile(session, 'versions', versionId, `${versionId}.json`));
      expect(await session.launcher.error('install_fabric', { versionId: loaderGame, loaderVersion: null })).toBe(
        'Custom: Prism dependency net.fabricmc.intermediary: HTTP 404 Not Found — gone',
      );
      expect(readFileSync(dataFile(session, 'versions', versionId, `${versionId}.json`))).toEqual(earlier);
    } finally {
      await session.dispose();
    }
  });
});

describe('the shipped services file', () => {
  test('every loader asks the public metadata service', async () => {
    const { world } = loaderWorld();
    const ours = world.services;
    world.services = (base) => {
      const { launcher_meta: _shipped, ...rest } = ours(base);
      return rest;
    };
    const session = await startGameSession(doubles, world);
    try {
      const { launcher } = session;
      // The doubles' proxy reaches this machine only, so the request fails before it leaves.
      const settings = await launcher.invoke<Record<string, unknown>>('load_settings');
      await launcher.invoke('save_settings', { settings: { ...settings, download_proxy_url: doubles.proxy } });
      const expectAsked = (error: string, path: string) => {
        expect(error).toMatch(/^Request error: /);
        expect(error).toContain(`(https://meta.prismlauncher.org/v1/${path})`);
      };
      const install = (loader: LoaderName) =>
        loader === 'fabric' || loader === 'quilt'
          ? launcher.error(`install_${loader}`, { versionId: loaderGame, loaderVersion: loaderVersions[loader] })
          : launcher.error('install_forge', {
              instanceId: 'inst',
              gameVersion: loaderGame,
              loaderVersion: loaderVersions[loader],
              loaderName: loader,
            });
      for (const [loader, uid] of [
        ['fabric', 'net.fabricmc.fabric-loader'],
        ['quilt', 'org.quiltmc.quilt-loader'],
        ['forge', 'net.minecraftforge'],
        ['neoforge', 'net.neoforged'],
      ] as [LoaderName, string][])
        expectAsked(await install(loader), `${uid}/${loaderVersions[loader]}.json`);
      expectAsked(await launcher.error('get_loader_versions', { loader: 'neoforge' }), 'net.neoforged/');
    } finally {
      await session.dispose();
    }
  });
});

describe('loader version lists', () => {
  test('game versions per loader, newest first, with and without snapshots', async () => {
    const { world } = loaderWorld();
    const session = await startGameSession(doubles, world);
    try {
      const list = (loader: string, includeSnapshots?: boolean | null) =>
        session.launcher.invoke<string[]>(
          'get_loader_versions',
          includeSnapshots === undefined ? { loader } : { loader, includeSnapshots },
        );
      expect(await list('fabric')).toEqual(['23w31a', '1.20.1', '1.19.4']);
      expect(await list('quilt', false)).toEqual(['1.20.1']);
      expect(await list('forge', null)).toEqual(['1.20.1', '1.12.2']);
      expect(await list('neoforge', false)).toEqual(['1.20.1']);
      expect(await list('vanilla', false)).toEqual(['1.20.1']);
      expect(await list('Fabric')).toEqual(['23w31a', '1.20.1']);
    } finally {
      await session.dispose();
    }
  });

  test('loader versions for one game version', async () => {
    const { world } = loaderWorld();
    const session = await startGameSession(doubles, world);
    try {
      const list = (loader: string, gameVersion: string) =>
        session.launcher.invoke<string[]>('get_specific_loader_versions', { loader, gameVersion });
      expect(await list('fabric', ` ${loaderGame} `)).toEqual(['0.15.7', '0.15.6']);
      expect(await list('forge', loaderGame)).toEqual(['47.2.0', '47.1.0']);
      const before = session.scenario.log.length;
      expect(await list('fabric', '  ')).toEqual([]);
      expect(await list('Fabric', loaderGame)).toEqual([]);
      expect(session.scenario.log.length).toBe(before);
    } finally {
      await session.dispose();
    }
  });
});
