// The game's own services as scenario routes: the version manifest, version records, the library
// repository, client jars, asset indexes and objects. The shapes follow the real services; the
// contents are small and made up, with true SHA-1 digests.
//
//   const world = gameWorld();                  // "1.20.1" (modern), "1.8.9" (legacy), "1.6.4" and "1.5.2" (older)
//   const scenario = doubles.scenario({ ...world.routes, '/libraries/x.jar': { status: 404 } });
//   writeFileSync(file, JSON.stringify(world.services(scenario.base)));   // for PELLISAR_SERVICES
//
// Every address inside a served document is written "{{base}}/…", which the scenario fills in.

import { createHash } from 'node:crypto';
import type { Answer, Routes } from './scenarios.js';
import { zipArchive } from './zip.js';

export interface ServedFile {
  route: string; // the path below the scenario's base
  bytes: Buffer;
  sha1: string;
}

export function sha1(bytes: Buffer | string): string {
  return createHash('sha1').update(bytes).digest('hex');
}

// Routes and the files behind them, with the Maven layout of libraries kept apart.
export class ServedFiles {
  readonly routes: Routes = {};
  readonly files = new Map<string, ServedFile>();
  // Routes of the documents that describe files (the manifest, version records, loader profiles),
  // which the installs fetch again on every run.
  readonly documents = new Set<string>();

  file(route: string, bytes: Buffer): ServedFile {
    const served = { route, bytes, sha1: sha1(bytes) };
    this.files.set(route, served);
    this.routes[route] = { bodyBase64: bytes.toString('base64') };
    return served;
  }

  json(route: string, value: unknown): void {
    this.documents.add(route);
    this.routes[route] = jsonAnswer(value);
  }

  // An artifact record as version records give it: path, sha1, size and url.
  artifact(repository: string, path: string, bytes: Buffer): Record<string, unknown> {
    const served = this.file(`${repository}/${path}`, bytes);
    return { path, sha1: served.sha1, size: bytes.length, url: `{{base}}${served.route}` };
  }
}

export function jsonAnswer(value: unknown): Answer {
  return { body: JSON.stringify(value), contentType: 'application/json' };
}

// Bytes that differ from file to file, so a file written in the wrong place shows.
export function fileBytes(label: string, size = 64): Buffer {
  const seed = Buffer.from(`${label}\n`);
  return Buffer.concat(Array.from({ length: Math.ceil(size / seed.length) }, () => seed)).subarray(0, size);
}

// The services file that sends the launcher to this world.
export function gameServices(base: string): Record<string, string> {
  return {
    game_meta: `${base}/meta`,
    game_libraries: `${base}/libraries`,
    game_assets: `${base}/assets`,
    launcher_meta: base,
    launcher_meta_maven: `${base}/loader-maven`,
    forge_maven: `${base}/forge-maven`,
    neoforge_maven: `${base}/neoforge-maven`,
    fabric_meta: `${base}/fabric`,
    quilt_meta: `${base}/quilt`,
    modrinth_api: `${base}/modrinth`,
  };
}

// The native library each system's natives jar holds.
export const nativeFileName = { linux: 'liblwjgl.so', windows: 'lwjgl64.dll' } as const;

export interface GameWorld extends ServedFiles {
  services(base: string): Record<string, string>;
  // The version records served, by id.
  records: Record<string, Record<string, unknown>>;
  // Library routes that only another system, or no system, fetches.
  neverFetched: string[];
}

function nativesJar(system: string, fileName: string): Buffer {
  return zipArchive({
    'META-INF/': '',
    'META-INF/MANIFEST.MF': 'Manifest-Version: 1.0\n',
    'org/': '',
    [`org/${fileName}`]: `native code for ${system}\n`,
  });
}

// `layout` is the flag of the indexes of versions before 1.7, whose games read their assets by name.
function assetIndex(
  files: ServedFiles,
  id: string,
  names: string[],
  layout: { virtual?: true; map_to_resources?: true } = {},
): Record<string, unknown> {
  const objects: Record<string, { hash: string; size: number }> = {};
  for (const name of names) {
    const bytes = fileBytes(`asset ${name}`, 40 + name.length);
    const hash = sha1(bytes);
    files.file(`/assets/${hash.slice(0, 2)}/${hash}`, bytes);
    objects[name] = { hash, size: bytes.length };
  }
  const body = JSON.stringify({ ...layout, objects });
  const route = `/meta/v1/packages/${sha1(body)}/${id}.json`;
  files.file(route, Buffer.from(body));
  return { id, sha1: sha1(body), size: body.length, totalSize: 0, url: `{{base}}${route}` };
}

function client(files: ServedFiles, id: string, jar?: Buffer): Record<string, unknown> {
  const bytes = jar ?? fileBytes(`client ${id}`, 64 * 1024);
  const served = files.file(`/data/${sha1(bytes)}/client.jar`, bytes);
  return { client: { sha1: served.sha1, size: bytes.length, url: `{{base}}${served.route}` } };
}

function library(files: ServedFiles, name: string, path: string, extra: Record<string, unknown> = {}) {
  return { downloads: { artifact: files.artifact('/libraries', path, fileBytes(name, 300)) }, name, ...extra };
}

// 1.20.1's shape: structured arguments, natives as ordinary libraries chosen by rules.
function modernVersion(files: ServedFiles, neverFetched: string[], jar?: Buffer): Record<string, unknown> {
  const osOnly = (name: string) => ({ rules: [{ action: 'allow', os: { name } }] });
  const natives = (system: string) =>
    library(
      files,
      `org.lwjgl:lwjgl:3.3.1:natives-${system}`,
      `org/lwjgl/lwjgl/3.3.1/lwjgl-3.3.1-natives-${system}.jar`,
      osOnly(system),
    );
  const objcBridge = library(
    files,
    'ca.weblite:java-objc-bridge:1.1',
    'ca/weblite/java-objc-bridge/1.1/java-objc-bridge-1.1.jar',
    osOnly('osx'),
  );
  neverFetched.push('/libraries/ca/weblite/java-objc-bridge/1.1/java-objc-bridge-1.1.jar');
  return {
    arguments: {
      game: [
        '--username',
        '${auth_player_name}',
        { rules: [{ action: 'allow', features: { is_demo_user: true } }], value: '--demo' },
      ],
      jvm: [
        { rules: [{ action: 'allow', os: { name: 'osx' } }], value: ['-XstartOnFirstThread'] },
        '-cp',
        '${classpath}',
      ],
    },
    assetIndex: assetIndex(files, '5', [
      'icons/icon_16x16.png',
      'minecraft/lang/ru_ru.json',
      'minecraft/sounds/ambient/cave/cave1.ogg',
    ]),
    assets: '5',
    downloads: client(files, '1.20.1', jar),
    id: '1.20.1',
    javaVersion: { component: 'java-runtime-gamma', majorVersion: 17 },
    libraries: [
      library(files, 'com.mojang:brigadier:1.1.8', 'com/mojang/brigadier/1.1.8/brigadier-1.1.8.jar'),
      objcBridge,
      library(files, 'org.lwjgl:lwjgl:3.3.1', 'org/lwjgl/lwjgl/3.3.1/lwjgl-3.3.1.jar'),
      natives('linux'),
      natives('windows'),
    ],
    mainClass: 'net.minecraft.client.main.Main',
    type: 'release',
  };
}

// 1.8.9's shape: one argument line, natives in classifiers named per system with ${arch}.
function legacyVersion(files: ServedFiles, neverFetched: string[], jar?: Buffer): Record<string, unknown> {
  const base = 'org/lwjgl/lwjgl/lwjgl-platform/2.9.4-nightly-20150209';
  const classifier = (name: string, system: string, fileName: string) =>
    files.artifact(
      '/libraries',
      `${base}/lwjgl-platform-2.9.4-nightly-20150209-${name}.jar`,
      nativesJar(system, fileName),
    );
  neverFetched.push(`/libraries/${base}/lwjgl-platform-2.9.4-nightly-20150209-natives-osx.jar`);
  neverFetched.push(`/libraries/${base}/lwjgl-platform-2.9.4-nightly-20150209-natives-windows-32.jar`);
  return {
    assetIndex: assetIndex(files, '1.8', ['icons/icon_16x16.png', 'sounds/random/click.ogg']),
    assets: '1.8',
    downloads: client(files, '1.8.9', jar),
    id: '1.8.9',
    javaVersion: { component: 'jre-legacy', majorVersion: 8 },
    libraries: [
      library(files, 'com.google.guava:guava:17.0', 'com/google/guava/guava/17.0/guava-17.0.jar'),
      {
        downloads: {
          artifact: files.artifact(
            '/libraries',
            `${base}/lwjgl-platform-2.9.4-nightly-20150209.jar`,
            fileBytes('platform', 22),
          ),
          classifiers: {
            'natives-linux': classifier('natives-linux', 'linux', nativeFileName.linux),
            'natives-osx': classifier('natives-osx', 'osx', 'liblwjgl.dylib'),
            'natives-windows-32': classifier('natives-windows-32', 'windows', 'lwjgl.dll'),
            'natives-windows-64': classifier('natives-windows-64', 'windows', nativeFileName.windows),
          },
        },
        extract: { exclude: ['META-INF/'] },
        name: 'org.lwjgl.lwjgl:lwjgl-platform:2.9.4-nightly-20150209',
        natives: { linux: 'natives-linux', osx: 'natives-osx', windows: 'natives-windows-${arch}' },
        rules: [{ action: 'allow' }, { action: 'disallow', os: { name: 'osx' } }],
      },
    ],
    mainClass: 'net.minecraft.client.main.Main',
    minecraftArguments: '--username ${auth_player_name} --version ${version_name}',
    type: 'release',
  };
}

// The shapes of 1.6.4 and 1.5.2: an argument line that names the assets folder through
// ${game_assets}, and an index whose objects the game reads by name: from a virtual folder of the
// launcher's (1.6.4, "legacy") or from the instance's resources folder (1.5.2, "pre-1.6").
function oldVersion(files: ServedFiles, id: '1.6.4' | '1.5.2'): Record<string, unknown> {
  const virtual = id === '1.6.4';
  return {
    assetIndex: virtual
      ? assetIndex(files, 'legacy', ['lang/ru_RU.lang', 'sounds/random/click.ogg'], { virtual: true })
      : assetIndex(files, 'pre-1.6', ['music/calm1.ogg', 'sound/random/click.ogg'], { map_to_resources: true }),
    assets: virtual ? 'legacy' : 'pre-1.6',
    downloads: client(files, id),
    id,
    javaVersion: { component: 'jre-legacy', majorVersion: 8 },
    libraries: [
      library(files, 'net.sf.jopt-simple:jopt-simple:4.5', 'net/sf/jopt-simple/jopt-simple/4.5/jopt-simple-4.5.jar'),
    ],
    mainClass: 'net.minecraft.client.main.Main',
    minecraftArguments: virtual
      ? '--username ${auth_player_name} --session ${auth_session} --version ${version_name} --gameDir ${game_directory} --assetsDir ${game_assets}'
      : '${auth_player_name} ${auth_session} --gameDir ${game_directory} --assetsDir ${game_assets}',
    type: 'release',
  };
}

// `clientJars` replaces a version's client jar, such as with a stand-in game that really starts.
export function gameWorld(clientJars: Partial<Record<'1.20.1' | '1.8.9', Buffer>> = {}): GameWorld {
  const files = new ServedFiles();
  const neverFetched: string[] = [];
  const versions: Record<string, Record<string, unknown>> = {
    '1.20.1': modernVersion(files, neverFetched, clientJars['1.20.1']),
    '1.8.9': legacyVersion(files, neverFetched, clientJars['1.8.9']),
    '1.6.4': oldVersion(files, '1.6.4'),
    '1.5.2': oldVersion(files, '1.5.2'),
  };
  const entries = Object.entries(versions).map(([id, record]) => {
    const route = `/meta/v1/packages/${sha1(JSON.stringify(record))}/${id}.json`;
    files.json(route, record);
    return {
      id,
      type: 'release',
      url: `{{base}}${route}`,
      time: '2026-01-01T00:00:00+00:00',
      sha1: sha1(JSON.stringify(record)),
    };
  });
  files.json('/meta/mc/game/version_manifest_v2.json', {
    latest: { release: '1.20.1', snapshot: '1.20.1' },
    versions: entries,
  });
  return Object.assign(files, { services: gameServices, records: versions, neverFetched });
}
