// The pages' sequence of game installation commands, run against a game world of the doubles.

import { existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import type { Doubles, Scenario } from './doubles/server.js';
import type { GameWorld } from './doubles/game-files.js';
import { offlineServices } from './bridge';
import { backendPath, Headless, joinBackend, localPath } from './headless';

export interface Loader {
  name: 'fabric' | 'quilt' | 'forge' | 'neoforge';
  version?: string;
}

export interface GameSession {
  launcher: Headless;
  scenario: Scenario;
  world: GameWorld;
  home: string;
  // The data root as the back end names it, and as this process opens it.
  backendRoot: string;
  dataRoot: string;
  // A new program on the same home folder, as after a restart or a crash.
  restart(): Promise<void>;
  dispose(): Promise<void>;
}

export interface SessionOptions {
  // Addresses and names beyond the game world's, and further environment of the program.
  services?: Record<string, string>;
  env?: NodeJS.ProcessEnv;
  // Every other outside address refuses, as it must for pages, which reach out by themselves.
  offline?: boolean;
  // The program to run in place of the default one (for example under a memory limit).
  command?: string[];
}

export async function startGameSession(
  doubles: Doubles,
  world: GameWorld,
  routes = world.routes,
  options: SessionOptions = {},
): Promise<GameSession> {
  const scenario = doubles.scenario(routes);
  const home = mkdtempSync(path.join(tmpdir(), 'pellisar-game-'));
  const servicesFile = path.join(home, 'services.json');
  const elsewhere = options.offline ? await offlineServices() : {};
  writeFileSync(servicesFile, JSON.stringify({ ...elsewhere, ...world.services(scenario.base), ...options.services }));
  const start = () =>
    Headless.start({
      home,
      env: { ...options.env, PELLISAR_SERVICES: backendPath(servicesFile) },
      command: options.command,
    });
  const session: GameSession = {
    launcher: start(),
    scenario,
    world,
    home,
    backendRoot: '',
    dataRoot: '',
    restart: async () => {
      await session.launcher.dispose();
      session.launcher = start();
    },
    dispose: async () => {
      await session.launcher.dispose();
      const { rmSync } = await import('node:fs');
      rmSync(home, { recursive: true, force: true });
    },
  };
  session.backendRoot = await session.launcher.invoke<string>('get_data_dir');
  session.dataRoot = localPath(session.backendRoot);
  return session;
}

// fetch_vanilla_versions, install_version, the loader's install, download_game_files and
// extract_natives, as the pages call them before a launch. Answers the version id to launch.
export async function installGame(
  launcher: Headless,
  gameVersion: string,
  loader?: Loader,
  instanceId = 'inst',
): Promise<string> {
  const manifest = await launcher.invoke<{ versions: { id: string; url: string }[] }>('fetch_vanilla_versions');
  const entry = manifest.versions.find((version) => version.id === gameVersion);
  if (!entry) throw new Error(`${gameVersion} is not in the manifest`);
  await launcher.invoke('install_version', { versionId: gameVersion, url: entry.url });
  let versionId = gameVersion;
  if (loader?.name === 'fabric' || loader?.name === 'quilt') {
    versionId = await launcher.invoke<string>(`install_${loader.name}`, {
      versionId: gameVersion,
      loaderVersion: loader.version ?? null,
    });
  } else if (loader) {
    versionId = await launcher.invoke<string>('install_forge', {
      instanceId,
      gameVersion,
      loaderVersion: loader.version ?? '',
      loaderName: loader.name,
    });
  }
  await downloadGameFiles(launcher, versionId, instanceId);
  return versionId;
}

export async function downloadGameFiles(launcher: Headless, versionId: string, instanceId = 'inst'): Promise<void> {
  const answer = await launcher.invoke('download_game_files', { versionId, instanceId });
  if (answer !== 'Файлы скачаны') throw new Error(`download_game_files answered ${JSON.stringify(answer)}`);
  if ((await launcher.invoke('extract_natives', { versionId })) !== 'ОК')
    throw new Error('extract_natives did not answer ОК');
}

// Requests for files (not for the documents that describe them) since `from`, an index into the log.
export function fileRequests(session: GameSession, from = 0): string[] {
  return session.scenario.log
    .slice(from)
    .map((entry) => entry.path.split('?')[0] ?? entry.path)
    .filter((route) => !session.world.documents.has(route));
}

// A file below the data root, as this process opens it.
export function dataFile(session: GameSession, ...parts: string[]): string {
  return localPath(backendFile(session, ...parts));
}

// The same file as the back end names it in its answers.
export function backendFile(session: GameSession, ...parts: string[]): string {
  return joinBackend(session.backendRoot, ...parts);
}

export function readVersion(session: GameSession, id: string): Record<string, unknown> {
  return JSON.parse(readFileSync(dataFile(session, 'versions', id, `${id}.json`), 'utf8')) as Record<string, unknown>;
}

// Every file under `folder`, as paths relative to it with "/" between components.
export function filesBelow(folder: string): string[] {
  if (!existsSync(folder)) return [];
  return readdirSync(folder, { recursive: true, withFileTypes: true })
    .filter((entry) => entry.isFile())
    .map((entry) => path.relative(folder, path.join(entry.parentPath, entry.name)).split(path.sep).join('/'))
    .sort();
}

export function writeFile(file: string, bytes: Buffer | string): void {
  mkdirSync(path.dirname(file), { recursive: true });
  writeFileSync(file, bytes);
}
