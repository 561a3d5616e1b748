// A real JVM starts a stand-in game through the pages' whole command sequence: it prints what it was
// given, and the tests check the arguments, the class path, the log and the play time.

import { createHash } from 'node:crypto';
import { cpSync, existsSync, readFileSync, renameSync, rmSync, statSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { afterAll, beforeAll, describe, expect, test } from 'vitest';
import { fileBytes, gameWorld } from '../support/doubles/game-files.js';
import type { Answer } from '../support/doubles/scenarios.js';
import { startDoubles, type Doubles } from '../support/doubles/server.js';
import {
  forgeOutput,
  installerMainClass,
  loaderVersions,
  loaderWorld,
  mavenPath,
  neoforgeOutput,
  slimOutput,
  wrapperMainClass,
} from '../support/doubles/loaders.js';
import {
  dataFile,
  installGame,
  readVersion,
  startGameSession,
  writeFile,
  type GameSession,
  type Loader,
} from '../support/game';
import {
  backendPath,
  backendSystem,
  joinBackend,
  localPath,
  type Headless,
  type ReceivedEvent,
} from '../support/headless';
import { agentJar, installStandIn, useTestJava } from '../support/stand-in-game';

let doubles: Doubles;
beforeAll(async () => (doubles = await startDoubles()));
afterAll(() => doubles.close());

const token = 'token-that-must-never-show';
const player = 'Игрок Один';

// Prints its arguments, class path and working folder, one bad byte and the token in a line of its
// own; after a second it says READY and ends, or with a "stay" file in its folder runs until stopped.
// With a "talker" file it first starts a helper of its own on the same streams, which prints TALK until
// nobody reads them.
const standIn = `
    if (System.getProperty("stand-in.talker") != null) {
      for (;;) {
        System.out.println("TALK");
        if (System.out.checkError()) return;
        Thread.sleep(20);
      }
    }
    if (new java.io.File("talker").exists()) {
      String jvm = System.getProperty("java.home") + java.io.File.separator + "bin" + java.io.File.separator + "java";
      String game = new Object() {}.getClass().getEnclosingClass().getName();
      new ProcessBuilder(jvm, "-Dstand-in.talker=1", "-cp", System.getProperty("java.class.path"), game)
          .inheritIO().start();
    }
    java.io.PrintStream out = new java.io.PrintStream(System.out, true, "UTF-8");
    for (String a : args) out.println("ARG:" + a);
    out.println("CP:" + System.getProperty("java.class.path"));
    out.println("CWD:" + new java.io.File("").getAbsolutePath());
    for (String p : new String[] {"forgewrapper.installer", "forgewrapper.librariesDir", "forgewrapper.minecraft"})
      if (System.getProperty(p) != null) out.println("PROP:" + p + "=" + System.getProperty(p));
    System.out.write(new byte[] {'B', 'A', 'D', ':', (byte) 0xff, '\\n'});
    System.out.flush();
    System.err.println("ERR:to the other stream");
    Thread.sleep(1100);
    out.println("READY");
    if (new java.io.File("stay").exists()) for (;;) Thread.sleep(60000);`;

// A Java agent that tells the server address it was given.
interface Prepared {
  session: GameSession;
  instanceId: string;
  versionId: string;
  instanceFolder: string;
}

async function prepare(gameVersion: string, loader?: Loader, world = gameWorld()): Promise<Prepared> {
  const session = await startGameSession(doubles, world);
  const root = joinBackend(backendPath(session.home), 'Мои игры', 'Данные Pellisar');
  await session.launcher.invoke('apply_data_root_override', { path: root });
  session.backendRoot = await session.launcher.invoke<string>('get_data_dir');
  session.dataRoot = localPath(session.backendRoot);
  expect(session.dataRoot).toBe(localPath(root));

  const instanceId = await session.launcher.invoke<string>('create_instance', {
    name: 'Мир с пробелами',
    gameVersion,
    loader: loader?.name ?? 'vanilla',
    loaderVersion: loader?.version ?? '',
    icon: null,
  });
  const versionId = await installGame(session.launcher, gameVersion, loader, instanceId);
  const record = readVersion(session, versionId) as { mainClass: string };
  installStandIn(session, gameVersion, record.mainClass, standIn);
  await useTestJava(session);
  return { session, instanceId, versionId, instanceFolder: dataFile(session, 'instances', instanceId) };
}

function launchArgs(prepared: Prepared, extra: Record<string, unknown> = {}) {
  return {
    instanceId: prepared.instanceId,
    versionId: prepared.versionId,
    username: player,
    uuid: '00000000-0000-0000-0000-000000000001',
    token,
    accType: 'offline',
    serverIp: '',
    worldName: null,
    ...extra,
  };
}

function lines(events: ReceivedEvent[], instanceId: string, from = 0): string[] {
  return events
    .slice(from)
    .filter((event) => event.event === `log_${instanceId}`)
    .map((event) => event.payload as string);
}

async function playtime(session: GameSession, instanceId: string): Promise<number> {
  const instances = await session.launcher.invoke<{ id: string; playtime: number }[]>('get_instances');
  return instances.find((instance) => instance.id === instanceId)?.playtime ?? -1;
}

// Under Wine a small Windows program stands in for Java and prints what the class above prints
// (tests/support/java/stand_in_game.cpp): a change to one is a change to both.
describe('launching a game', () => {
  test.each(['1.20.1', '1.8.9'])(
    '%s starts with its arguments and class path, and its output and play time are kept',
    async (gameVersion) => {
      const prepared = await prepare(gameVersion);
      const { session, instanceId, versionId, instanceFolder } = prepared;
      try {
        const { launcher } = session;
        const exited = launcher.nextEvent(`exit_${instanceId}`);
        const firstExit = launcher.nextEvent('exit_');
        expect(await launcher.invoke('launch_game', launchArgs(prepared, { serverIp: 'play.example:25570' }))).toBe(
          'Игра запущена',
        );
        const exit = await exited;
        expect((await firstExit).payload).toBe(instanceId);
        expect(exit.payload).toBe(instanceId);
        // Saved before the end was told.
        expect(await playtime(session, instanceId)).toBeGreaterThanOrEqual(1);

        const output = lines(launcher.events.items, instanceId);
        const args = output.filter((line) => line.startsWith('ARG:')).map((line) => line.slice(4));
        const after = (flag: string) => args[args.indexOf(flag) + 1];
        expect(after('--username')).toBe(player);
        if (gameVersion === '1.8.9') expect(after('--version')).toBe(versionId);
        expect(after('--server')).toBe('play.example');
        expect(after('--port')).toBe('25570');
        expect(args).not.toContain('--demo');
        expect(output).toContain(`CWD:${backendPath(instanceFolder)}`);

        const classPath = output
          .find((line) => line.startsWith('CP:'))!
          .slice(3)
          .split(backendSystem() === 'windows' ? ';' : ':');
        expect(classPath.at(-1)).toBe(backendPath(dataFile(session, 'versions', gameVersion, `${gameVersion}.jar`)));
        if (gameVersion === '1.20.1') {
          expect(classPath.some((entry) => entry.endsWith('brigadier-1.1.8.jar'))).toBe(true);
          expect(classPath.some((entry) => entry.includes('java-objc-bridge'))).toBe(false);
        }

        // Its game reads the assets through the index: nothing is laid out by name.
        expect(existsSync(dataFile(session, 'assets', 'virtual'))).toBe(false);
        expect(existsSync(path.join(instanceFolder, 'resources'))).toBe(false);

        expect(output).toContain('BAD:\uFFFD');
        expect(output).toContain('ERR:to the other stream');
        expect(output.join('\n')).not.toContain(token);
        const logFile = path.join(instanceFolder, 'logs', 'pellisar-game.log');
        expect(readFileSync(logFile, 'utf8').trimEnd().split('\n').sort()).toEqual([...output].sort());
        expect(await launcher.invoke('is_game_session_running')).toBe(false);
      } finally {
        await session.dispose();
      }
    },
  );

  test.each([
    { gameVersion: '1.6.4', names: ['lang/ru_RU.lang', 'sounds/random/click.ogg'] },
    { gameVersion: '1.5.2', names: ['music/calm1.ogg', 'sound/random/click.ogg'] },
  ])(
    '$gameVersion finds its assets by name where it looks, and a second start writes only what changed',
    async ({ gameVersion, names }) => {
      const prepared = await prepare(gameVersion);
      const { session, instanceId, instanceFolder } = prepared;
      try {
        const { launcher } = session;
        const folder =
          gameVersion === '1.6.4'
            ? dataFile(session, 'assets', 'virtual', 'legacy')
            : path.join(instanceFolder, 'resources');
        const start = async () => {
          const from = launcher.events.items.length;
          const exited = launcher.nextEvent(`exit_${instanceId}`, from);
          await launcher.invoke('launch_game', launchArgs(prepared));
          await exited;
          const args = lines(launcher.events.items, instanceId, from)
            .filter((line) => line.startsWith('ARG:'))
            .map((line) => line.slice(4));
          return args[args.indexOf('--assetsDir') + 1];
        };
        expect(await start()).toBe(backendPath(folder));
        for (const name of names)
          expect(readFileSync(path.join(folder, name))).toEqual(fileBytes(`asset ${name}`, 40 + name.length));

        // The player replaced one sound in place, as players did: the stored object stays as it was,
        // and the next start lays out the original again. The other file is left as it was.
        const [changed = '', kept = ''] = names.map((name) => path.join(folder, name));
        const original = fileBytes(`asset ${names[0]}`, 40 + names[0]!.length);
        const hash = createHash('sha1').update(original).digest('hex');
        writeFileSync(changed, 'another sound');
        expect(readFileSync(dataFile(session, 'assets', 'objects', hash.slice(0, 2), hash))).toEqual(original);
        const keptFile = statSync(kept);
        expect(await start()).toBe(backendPath(folder));
        expect(readFileSync(changed)).toEqual(original);
        expect(statSync(kept)).toMatchObject({ ino: keptFile.ino, mtimeMs: keptFile.mtimeMs });
      } finally {
        await session.dispose();
      }
    },
  );

  test('an asset index that names one path as both a file and a folder says which asset cannot be laid out', async () => {
    const prepared = await prepare('1.6.4');
    const { session } = prepared;
    try {
      const indexFile = dataFile(session, 'assets', 'indexes', 'legacy.json');
      const index = JSON.parse(readFileSync(indexFile, 'utf8')) as { objects: Record<string, unknown> };
      index.objects['sounds'] = index.objects['lang/ru_RU.lang'];
      writeFileSync(indexFile, JSON.stringify(index));
      expect(await session.launcher.error('launch_game', launchArgs(prepared))).toMatch(
        /^Custom: Не удалось разложить ассет sounds\/random\/click\.ogg: IO error: /,
      );
    } finally {
      await session.dispose();
    }
  });

  test('a last world that cannot be recorded does not stop the launch', async () => {
    const prepared = await prepare('1.20.1');
    const { session, instanceId, instanceFolder } = prepared;
    try {
      const { mkdirSync } = await import('node:fs');
      // A folder where the record belongs, and a full one where a damaged record is set aside: the
      // record can be neither replaced nor moved, so remembering the world fails.
      for (const name of ['last_world.json', 'last_world.json.damaged']) {
        mkdirSync(path.join(instanceFolder, name, 'of the player'), { recursive: true });
        writeFileSync(path.join(instanceFolder, name, 'of the player', 'notes.txt'), name);
      }
      expect(await session.launcher.error('update_last_world', { instanceId, worldName: 'Мой мир' })).toMatch(
        /^IO error: /,
      );
      const exited = session.launcher.nextEvent(`exit_${instanceId}`);
      expect(await session.launcher.invoke('launch_game', launchArgs(prepared, { worldName: 'Мой мир' }))).toBe(
        'Игра запущена',
      );
      await exited;
      for (const name of ['last_world.json', 'last_world.json.damaged'])
        expect(readFileSync(path.join(instanceFolder, name, 'of the player', 'notes.txt'), 'utf8')).toBe(name);
    } finally {
      await session.dispose();
    }
  });

  test.each([
    {
      loader: { name: 'fabric' },
      mainClass: 'net.fabricmc.loader.impl.launch.knot.KnotClient',
      library: 'fabric-loader-',
    },
    {
      loader: { name: 'quilt' },
      mainClass: 'org.quiltmc.loader.impl.launch.knot.KnotClient',
      library: 'quilt-loader-',
    },
    { loader: { name: 'forge', version: loaderVersions.forge }, mainClass: wrapperMainClass, library: 'ForgeWrapper-' },
    {
      loader: { name: 'neoforge', version: loaderVersions.neoforge },
      mainClass: wrapperMainClass,
      library: 'ForgeWrapper-',
    },
  ] as { loader: Loader; mainClass: string; library: string }[])(
    '$loader.name starts through its own main class with its libraries before the client jar',
    async ({ loader, mainClass, library }) => {
      const prepared = await prepare('1.20.1', loader, loaderWorld().world);
      const { session, instanceId, versionId } = prepared;
      try {
        const { launcher } = session;
        expect((readVersion(session, versionId) as { mainClass: string }).mainClass).toBe(mainClass);
        const exited = launcher.nextEvent(`exit_${instanceId}`);
        await launcher.invoke('launch_game', launchArgs(prepared));
        await exited;
        const output = lines(launcher.events.items, instanceId);
        expect(output).toContain('ARG:--username');
        const classPath = output
          .find((line) => line.startsWith('CP:'))!
          .slice(3)
          .split(backendSystem() === 'windows' ? ';' : ':');
        const clientJar = backendPath(dataFile(session, 'versions', '1.20.1', '1.20.1.jar'));
        expect(classPath.at(-1)).toBe(clientJar);
        expect(classPath.some((entry) => path.basename(entry).startsWith(library))).toBe(true);
        expect(new Set(classPath).size).toBe(classPath.length);
        if (mainClass === wrapperMainClass) {
          expect(output).toContain(`PROP:forgewrapper.minecraft=${clientJar}`);
          expect(output).toContain(
            `PROP:forgewrapper.installer=${backendPath(dataFile(session, 'versions', versionId, 'installer.jar'))}`,
          );
          expect(output).toContain(`PROP:forgewrapper.librariesDir=${backendPath(dataFile(session, 'libraries'))}`);
        }
      } finally {
        await session.dispose();
      }
    },
  );

  test.each([
    { loader: { name: 'forge', version: loaderVersions.forge }, output: forgeOutput },
    { loader: { name: 'neoforge', version: loaderVersions.neoforge }, output: neoforgeOutput },
  ] as { loader: Loader; output: string }[])(
    '$loader.name, once its processors have run, starts from the merged record without the wrapper',
    async ({ loader, output }) => {
      const prepared = await prepare('1.20.1', loader, loaderWorld().world);
      const { session, instanceId, versionId } = prepared;
      try {
        // What the wrapper's first start leaves behind: the processors' outputs in the libraries.
        for (const coordinate of [output, slimOutput])
          writeFile(dataFile(session, 'libraries', ...mavenPath(coordinate).split('/')), 'processed');
        installStandIn(session, '1.20.1', installerMainClass, standIn);
        const { launcher } = session;
        const exited = launcher.nextEvent(`exit_${instanceId}`);
        await launcher.invoke('launch_game', launchArgs(prepared));
        await exited;

        expect((readVersion(session, versionId) as { mainClass: string }).mainClass).toBe(installerMainClass);
        const printed = lines(launcher.events.items, instanceId);
        const args = printed.filter((line) => line.startsWith('ARG:')).map((line) => line.slice(4));
        expect(args.filter((arg) => arg === '--username')).toHaveLength(1);
        expect(args.join(' ')).toContain('--launchTarget forgeclient');
        expect(printed.some((line) => line.startsWith('PROP:forgewrapper'))).toBe(false);
        const classPath = printed
          .find((line) => line.startsWith('CP:'))!
          .slice(3)
          .split(backendSystem() === 'windows' ? ';' : ':');
        expect(classPath.some((entry) => path.basename(entry).startsWith('bootstraplauncher-'))).toBe(true);
        expect(classPath.some((entry) => path.basename(entry).startsWith('ForgeWrapper-'))).toBe(false);
        expect(new Set(classPath).size).toBe(classPath.length);
      } finally {
        await session.dispose();
      }
    },
  );

  test('a Forge record that cannot be rewritten is noted in the log, and the game starts from the wrapper', async () => {
    const prepared = await prepare('1.20.1', { name: 'forge', version: loaderVersions.forge }, loaderWorld().world);
    const { session, instanceId, instanceFolder } = prepared;
    try {
      // So long a name that no sibling can be written beside the record: the merge cannot store it.
      const versionId = `forge-${'x'.repeat(240)}`;
      cpSync(dataFile(session, 'versions', prepared.versionId), dataFile(session, 'versions', versionId), {
        recursive: true,
      });
      renameSync(
        dataFile(session, 'versions', versionId, `${prepared.versionId}.json`),
        dataFile(session, 'versions', versionId, `${versionId}.json`),
      );
      for (const coordinate of [forgeOutput, slimOutput])
        writeFile(dataFile(session, 'libraries', ...mavenPath(coordinate).split('/')), 'processed');
      const { launcher } = session;
      const exited = launcher.nextEvent(`exit_${instanceId}`);
      expect(await launcher.invoke('launch_game', launchArgs(prepared, { versionId }))).toBe('Игра запущена');
      await exited;

      const printed = lines(launcher.events.items, instanceId);
      const note = printed.find((line) => line.startsWith('[Pellisar] Forge: '));
      expect(note).toMatch(/^\[Pellisar\] Forge: профиль установщика не применён — IO error: /);
      expect(readFileSync(path.join(instanceFolder, 'logs', 'pellisar-game.log'), 'utf8')).toContain(note);
      expect(printed).toContain(`PROP:forgewrapper.librariesDir=${backendPath(dataFile(session, 'libraries'))}`);
      expect((readVersion(session, versionId) as { mainClass: string }).mainClass).toBe(wrapperMainClass);
    } finally {
      await session.dispose();
    }
  });

  test('a running game refuses a second launch, shows in the sessions and stops with its play time saved', async () => {
    const prepared = await prepare('1.20.1');
    const { session, instanceId, instanceFolder } = prepared;
    try {
      const { launcher } = session;
      writeFileSync(path.join(instanceFolder, 'stay'), '');
      const ready = launcher.events.next((event) => event.event === `log_${instanceId}` && event.payload === 'READY');
      await launcher.invoke('launch_game', launchArgs(prepared));
      await ready;

      expect(await launcher.error('launch_game', launchArgs(prepared))).toBe('Custom: Сборка уже запущена');
      expect(await launcher.invoke('is_game_session_running')).toBe(true);
      expect(await launcher.invoke('get_running_instance_ids')).toEqual([instanceId]);
      const stats = await launcher.invoke<{
        sessions: number;
        instance_ids: string[];
        pids: number[];
        memory_used_mb: number;
      }>('get_game_overlay_stats');
      expect(stats.sessions).toBe(1);
      expect(stats.instance_ids).toEqual([instanceId]);
      expect(stats.pids.length).toBeGreaterThan(0);
      expect(stats.memory_used_mb).toBeGreaterThan(0);
      const rect = await launcher.invoke<{ source: string; width: number }>('get_overlay_target_rect');
      expect(['monitor', 'fallback']).toContain(rect.source);

      const exited = launcher.nextEvent(`exit_${instanceId}`);
      expect(await launcher.invoke('stop_instance', { instanceId })).toBeNull();
      await exited;
      expect(await launcher.invoke('is_game_session_running')).toBe(false);
      expect(await playtime(session, instanceId)).toBeGreaterThanOrEqual(1);
      expect(existsSync(path.join(instanceFolder, 'logs', 'pellisar-game.log'))).toBe(true);
      // Stopping what is not running is no failure.
      expect(await launcher.invoke('stop_instance', { instanceId })).toBeNull();
    } finally {
      await session.dispose();
    }
  });

  // A game world that serves the agent's release record, with the Ely.by services beside it.
  function elybyWorld(release: unknown) {
    const world = gameWorld();
    world.json('/authlib/artifact/latest.json', release);
    const services = world.services;
    world.services = (base) => ({
      ...services(base),
      authlib_injector: `${base}/authlib`,
      elyby_auth: `${base}/elyby`,
    });
    return world;
  }

  async function signInElyby(launcher: Headless, uuid: string, token: string) {
    await launcher.invoke('save_profiles', {
      profiles: {
        accounts: [{ id: `elyby-${uuid}`, username: player, uuid, token, acc_type: 'elyby' }],
        active_account_id: `elyby-${uuid}`,
      },
    });
  }

  test('an Ely.by account runs with the agent from bin, checked against its release and kept for the next launch, and with its stored token', async () => {
    const agent = agentJar();
    const world = elybyWorld({
      download_url: '{{base}}/authlib/agent.jar',
      checksums: { sha256: createHash('sha256').update(agent).digest('hex') },
    });
    // After the first launch the release service is away.
    const release = world.routes['/authlib/artifact/latest.json'] as Answer;
    world.routes['/authlib/artifact/latest.json'] = [release, { status: 503 }];
    world.file('/authlib/agent.jar', agent);
    const prepared = await prepare('1.20.1', undefined, world);
    const { session, instanceId } = prepared;
    try {
      const { launcher } = session;
      const uuid = '00000000-0000-0000-0000-000000000002';
      // Too short to be masked, so that the line shows which token the game got.
      const stored = 'ely-tok';
      await signInElyby(launcher, uuid, stored);
      // The served record names no token; the real ones do.
      const record = readVersion(session, '1.20.1') as { arguments: { game: unknown[] } };
      record.arguments.game.push('--accessToken', '${auth_access_token}');
      writeFile(dataFile(session, 'versions', '1.20.1', '1.20.1.json'), JSON.stringify(record));
      const exited = launcher.nextEvent(`exit_${instanceId}`);
      await launcher.invoke('launch_game', launchArgs(prepared, { accType: 'elyby', uuid }));
      await exited;

      const output = lines(launcher.events.items, instanceId);
      expect(output).toContain(`AGENT:${session.scenario.base}/elyby/api/authlib-injector`);
      expect(output[output.indexOf('ARG:--accessToken') + 1]).toBe(`ARG:${stored}`);
      expect(readFileSync(dataFile(session, 'bin', 'authlib-injector.jar'))).toEqual(agent);

      // The kept agent, whole, serves the next launch without a request.
      const again = launcher.nextEvent(`exit_${instanceId}`, launcher.events.items.length);
      await launcher.invoke('launch_game', launchArgs(prepared, { accType: 'elyby', uuid }));
      await again;
      expect(session.scenario.requests('/authlib/artifact/latest.json')).toHaveLength(1);
      expect(session.scenario.requests('/authlib/agent.jar')).toHaveLength(1);

      // A kept jar that no longer matches its digest is fetched again, and that needs the release.
      writeFileSync(dataFile(session, 'bin', 'authlib-injector.jar'), 'damaged');
      expect(await launcher.error('launch_game', launchArgs(prepared, { accType: 'elyby', uuid }))).toMatch(
        /^Custom: authlib-injector: HTTP 503/,
      );
    } finally {
      await session.dispose();
    }
  });

  test("an agent release record of the wrong shape is the launcher's own error, and no game starts", async () => {
    const prepared = await prepare('1.20.1', undefined, elybyWorld({ download_url: 5, checksums: { sha256: 'ab' } }));
    const { session } = prepared;
    try {
      const uuid = '00000000-0000-0000-0000-000000000003';
      await signInElyby(session.launcher, uuid, 'ely-tok');
      expect(await session.launcher.error('launch_game', launchArgs(prepared, { accType: 'elyby', uuid }))).toBe(
        'Custom: authlib-injector: метаданные выпуска не читаются: invalid type: integer `5`, expected a string',
      );
      expect(await session.launcher.invoke('is_game_session_running')).toBe(false);
    } finally {
      await session.dispose();
    }
  });

  test("an agent is downloaded only from the release service's own host", async () => {
    const agent = agentJar();
    const world = elybyWorld({
      download_url: 'http://127.0.0.1:9/authlib/agent.jar',
      checksums: { sha256: createHash('sha256').update(agent).digest('hex') },
    });
    const prepared = await prepare('1.20.1', undefined, world);
    const { session } = prepared;
    try {
      const uuid = '00000000-0000-0000-0000-000000000004';
      await signInElyby(session.launcher, uuid, 'ely-tok');
      expect(await session.launcher.error('launch_game', launchArgs(prepared, { accType: 'elyby', uuid }))).toBe(
        `Custom: authlib-injector: адрес загрузки не на сервере выпусков (${new URL(session.scenario.base).origin}): http://127.0.0.1:9/authlib/agent.jar`,
      );
      expect(existsSync(dataFile(session, 'bin', 'authlib-injector.jar'))).toBe(false);
    } finally {
      await session.dispose();
    }
  });

  test('a game that leaves a helper printing without end has ended when its own process has', async () => {
    const prepared = await prepare('1.20.1');
    const { session, instanceId, instanceFolder } = prepared;
    try {
      const { launcher } = session;
      writeFileSync(path.join(instanceFolder, 'talker'), '');
      const exited = launcher.nextEvent(`exit_${instanceId}`);
      await launcher.invoke('launch_game', launchArgs(prepared));
      await exited;
      const heard = lines(launcher.events.items, instanceId);
      expect(heard).toContain('READY');
      expect(heard).toContain('TALK');
      expect(await launcher.invoke('is_game_session_running')).toBe(false);

      // The next launch is not refused as one already running, and what the first game's helper says
      // meanwhile is not told as the new game's output.
      rmSync(path.join(instanceFolder, 'talker'));
      const told = launcher.events.items.length;
      const again = launcher.nextEvent(`exit_${instanceId}`, told);
      expect(await launcher.invoke('launch_game', launchArgs(prepared))).toBe('Игра запущена');
      await again;
      const next = lines(launcher.events.items, instanceId, told);
      expect(next).toContain('READY');
      expect(next).not.toContain('TALK');
    } finally {
      await session.dispose();
    }
  });

  test('a Microsoft account needs the accounts file', async () => {
    const prepared = await prepare('1.20.1');
    try {
      expect(await prepared.session.launcher.error('launch_game', launchArgs(prepared, { accType: 'microsoft' }))).toBe(
        'Custom: Профили не найдены',
      );
      expect(await prepared.session.launcher.invoke('is_game_session_running')).toBe(false);
    } finally {
      await prepared.session.dispose();
    }
  });
});
