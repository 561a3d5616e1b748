// The loaders' services as scenario routes, on top of a game world: the Fabric and Quilt metadata
// services, the launcher-metadata service with its profiles and Maven repository, and the Forge and
// NeoForge Maven repositories with their installers. Installer jars are built by the caller (see
// forgeInstaller), so a test decides what the installer's profile names.

import type { GameWorld, ServedFile } from './game-files.js';
import { fileBytes, gameWorld, jsonAnswer } from './game-files.js';
import { zipArchive } from './zip.js';

export const loaderGame = '1.20.1';

export const loaderVersions = {
  fabric: '0.15.7',
  quilt: '0.24.0',
  forge: '47.2.0',
  neoforge: '47.1.106',
} as const;

export type LoaderName = keyof typeof loaderVersions;

// The wrapper that starts a Forge installer's processors before the game.
export const wrapper = 'io.github.zekerzhayard:ForgeWrapper:1.6.0';
export const wrapperMainClass = 'io.github.zekerzhayard.forgewrapper.installer.Main';
export const installerMainClass = 'cpw.mods.bootstraplauncher.BootstrapLauncher';

export interface InstallerContents {
  // Libraries that the installer's version.json lists, by Maven coordinate.
  libraries: string[];
  // The `data` of install_profile.json: the processors' outputs in "[coordinate]" form.
  data: Record<string, { client: string; server: string }>;
}

// An installer jar as Forge and NeoForge publish them: version.json and install_profile.json.
export function forgeInstaller(gameVersion: string, contents: InstallerContents): Buffer {
  const version = {
    arguments: { game: ['--launchTarget', 'forgeclient'], jvm: ['-DignoreList=bootstraplauncher'] },
    id: `${gameVersion}-forge`,
    inheritsFrom: gameVersion,
    libraries: contents.libraries.map((name) => ({
      name,
      downloads: { artifact: { path: mavenPath(name), url: '' } },
    })),
    mainClass: installerMainClass,
  };
  const profile = {
    spec: 1,
    profile: 'forge',
    minecraft: gameVersion,
    json: '/version.json',
    data: contents.data,
    processors: [],
  };
  return zipArchive({
    'version.json': JSON.stringify(version),
    'install_profile.json': JSON.stringify(profile),
    'data/client.lzma': 'patches',
  });
}

export function mavenPath(coordinate: string): string {
  const [group = '', artifact = '', versionPart = '', classifierPart] = coordinate.split(':');
  const [version = '', versionExtension] = versionPart.split('@');
  const [classifier = '', classifierExtension] = classifierPart?.split('@') ?? [];
  const extension = classifierExtension ?? versionExtension ?? 'jar';
  const suffix = classifierPart === undefined ? '' : `-${classifier}`;
  return `${group.replaceAll('.', '/')}/${artifact}/${version}/${artifact}-${version}${suffix}.${extension}`;
}

export interface LoaderWorld {
  // Routes of every file of a loader, below the scenario base.
  files(loader: LoaderName): ServedFile[];
}

// Adds the loaders to `world`. `installers` are served as the Forge and NeoForge installer jars; `jars`
// replaces the bytes of a loader's own library by its coordinate, such as with a stand-in that starts.
export function addLoaders(
  world: GameWorld,
  installers: { forge: Buffer; neoforge: Buffer },
  jars: Record<string, Buffer> = {},
): LoaderWorld {
  const byLoader: Record<LoaderName, ServedFile[]> = { fabric: [], quilt: [], forge: [], neoforge: [] };
  const served = (loader: LoaderName, route: string, bytes: Buffer) => {
    const file = world.file(route, bytes);
    byLoader[loader].push(file);
    return file;
  };
  const meta = (path: string, value: unknown) => world.json(`/v1/${path}`, value);

  // Fabric and Quilt list their game versions and loader versions themselves.
  const gameList = [
    { version: '23w31a', stable: false },
    { version: loaderGame, stable: true },
    { version: '1.19.4', stable: 'true' },
  ];
  world.json('/fabric/v2/versions/game', gameList);
  world.json('/quilt/v3/versions/game', gameList);
  world.json(`/fabric/v2/versions/loader/${loaderGame}`, [
    { loader: { version: ` ${loaderVersions.fabric} ` } },
    { loader: { version: '0.15.6' } },
  ]);
  world.json(`/quilt/v3/versions/loader/${loaderGame}`, [{ loader: { version: loaderVersions.quilt } }]);

  // Their libraries name a repository of their own: one address with a trailing "/", one without.
  const fabricLoader = `net.fabricmc:fabric-loader:${loaderVersions.fabric}`;
  const intermediary = `net.fabricmc:intermediary:${loaderGame}`;
  const quiltLoader = `org.quiltmc:quilt-loader:${loaderVersions.quilt}`;
  served('fabric', `/fabric-maven/${mavenPath(fabricLoader)}`, jars[fabricLoader] ?? fileBytes(fabricLoader));
  const intermediaryFile = served('fabric', `/fabric-maven/${mavenPath(intermediary)}`, fileBytes(intermediary));
  byLoader.quilt.push(intermediaryFile);
  served('quilt', `/quilt-maven/${mavenPath(quiltLoader)}`, jars[quiltLoader] ?? fileBytes(quiltLoader));
  meta(`net.fabricmc.fabric-loader/${loaderVersions.fabric}.json`, {
    formatVersion: 1,
    libraries: [{ name: fabricLoader, url: '{{base}}/fabric-maven/' }],
    mainClass: 'net.fabricmc.loader.impl.launch.knot.KnotClient',
    requires: [{ uid: 'net.fabricmc.intermediary' }],
    uid: 'net.fabricmc.fabric-loader',
    version: loaderVersions.fabric,
  });
  meta(`net.fabricmc.intermediary/${loaderGame}.json`, {
    libraries: [{ name: intermediary, url: '{{base}}/fabric-maven' }],
    requires: [{ uid: 'net.minecraft', equals: loaderGame }],
  });
  meta(`org.quiltmc.quilt-loader/${loaderVersions.quilt}.json`, {
    libraries: [{ name: quiltLoader, url: '{{base}}/quilt-maven/' }],
    mainClass: 'org.quiltmc.loader.impl.launch.knot.KnotClient',
    requires: [{ uid: 'net.fabricmc.intermediary', equals: loaderGame }],
  });

  // The game's own component, which the Forge and NeoForge profiles require: the game's libraries.
  meta(`net.minecraft/${loaderGame}.json`, {
    libraries: world.records[loaderGame]?.libraries,
    mainClass: 'net.minecraft.client.main.Main',
    uid: 'net.minecraft',
    version: loaderGame,
  });

  // Forge: the wrapper and the installer's libraries come from their addresses, the installer from
  // its Maven repository.
  const forgeVersion = `${loaderGame}-${loaderVersions.forge}`;
  const wrapperFile = served('forge', `/loader-maven/${mavenPath(wrapper)}`, jars[wrapper] ?? fileBytes(wrapper));
  byLoader.neoforge.push(wrapperFile);
  const artifact = (file: ServedFile) => ({
    artifact: { sha1: file.sha1, size: file.bytes.length, url: `{{base}}${file.route}` },
  });
  const forgeInstallerFile = served(
    'forge',
    `/forge-maven/${mavenPath(`net.minecraftforge:forge:${forgeVersion}:installer`)}`,
    installers.forge,
  );
  const universal = `net.minecraftforge:forge:${forgeVersion}:universal`;
  const universalFile = served('forge', `/forge-maven/${mavenPath(universal)}`, fileBytes(universal));
  const bootstrap = 'cpw.mods:bootstraplauncher:1.1.2';
  const bootstrapFile = served('forge', `/libraries/${mavenPath(bootstrap)}`, fileBytes(bootstrap));
  byLoader.neoforge.push(bootstrapFile);
  world.json('/v1/net.minecraftforge/', {
    versions: [
      { version: '47.1.0', requires: [{ uid: 'net.minecraft', equals: loaderGame }] },
      { version: loaderVersions.forge, requires: [{ uid: 'net.minecraft', equals: loaderGame }] },
      { version: '14.23.5.2860', requires: [{ uid: 'org.lwjgl' }, { uid: 'net.minecraft', equals: '1.12.2' }] },
    ],
  });
  const wrapperLibraries = [
    { downloads: artifact(wrapperFile), name: wrapper },
    { downloads: artifact(bootstrapFile), name: bootstrap },
  ];
  meta(`net.minecraftforge/${loaderVersions.forge}.json`, {
    libraries: wrapperLibraries,
    mainClass: wrapperMainClass,
    mavenFiles: [
      { downloads: artifact(forgeInstallerFile), name: `net.minecraftforge:forge:${forgeVersion}:installer` },
      { downloads: artifact(universalFile), name: universal },
    ],
    requires: [{ uid: 'net.minecraft', equals: loaderGame }],
  });

  // NeoForge: its installer has no address of its own and comes from the NeoForged repository.
  const neoInstaller = `net.neoforged:forge:${loaderGame}-${loaderVersions.neoforge}:installer`;
  served('neoforge', `/neoforge-maven/releases/${mavenPath(neoInstaller)}`, installers.neoforge);
  world.json('/v1/net.neoforged/', {
    versions: [{ version: loaderVersions.neoforge, requires: [{ uid: 'net.minecraft', equals: loaderGame }] }],
  });
  meta(`net.neoforged/${loaderVersions.neoforge}.json`, {
    libraries: wrapperLibraries,
    mainClass: wrapperMainClass,
    mavenFiles: [{ name: neoInstaller }],
    requires: [{ uid: 'net.minecraft', equals: loaderGame }],
  });

  world.routes['/modrinth/v2/tag/game_version'] = jsonAnswer([
    { version: '1.20.1', version_type: 'release' },
    { version: '23w31a', version_type: 'snapshot' },
  ]);
  return { files: (loader) => byLoader[loader] };
}

// What the installer's processors write on the first start; until it exists the version keeps its wrapper.
export const forgeOutput = `net.minecraftforge:forge:${loaderGame}-${loaderVersions.forge}:client`;
export const neoforgeOutput = `net.neoforged:forge:${loaderGame}-${loaderVersions.neoforge}:client`;
export const slimOutput = `net.minecraft:client:${loaderGame}-20230612.114412:slim`;

// A game world with every loader: Fabric and Quilt metadata, Forge and NeoForge installers.
export function loaderWorld() {
  const world = gameWorld();
  const installer = (output: string) =>
    forgeInstaller(loaderGame, {
      libraries: ['cpw.mods:bootstraplauncher:1.1.2'],
      data: {
        PATCHED: { client: `[${output}]`, server: `[${output.replace(':client', ':server')}]` },
        MC_SLIM: { client: `[${slimOutput}]`, server: '[net.minecraft:server:1.20.1:slim]' },
        BINPATCH: { client: '/data/client.lzma', server: '/data/server.lzma' },
        SIDE: { client: 'client', server: 'server' },
      },
    });
  const loaders = addLoaders(world, { forge: installer(forgeOutput), neoforge: installer(neoforgeOutput) });
  return { world, loaders };
}
