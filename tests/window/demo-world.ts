// The demo world: every outside service of the launcher, played on this machine by the doubles, with
// enough in it to use the whole product offline (`./dev demo`, and tests/window/demo.test.ts).
//
// - the game in a modern and a legacy release and a snapshot, whose client jar is a stand-in game that
//   prints, fills the console a little and runs until it is stopped;
// - Fabric, Quilt, Forge and NeoForge, each with a stand-in loader that starts that game;
// - a Java runtime provider whose archive holds a `java` that runs on this machine's own JVM;
// - a Modrinth and a CurseForge catalogue of mods with dependencies, resource packs, shaders, data packs
//   and modpacks, with icons, descriptions, gallery pictures and several versions;
// - news with a pinned item and a picture, an update that offers a newer build, a custom pack list;
// - the Microsoft and Ely.by sign-ins with skins, and the chat with a friend who answers.
//
// Run on its own it writes the services file, prints "ready" and serves until it is ended:
//
//   npx tsx tests/window/demo-world.ts SERVICES_FILE [LAUNCHER_BINARY]

import { createHash, randomUUID } from 'node:crypto';
import { execFileSync } from 'node:child_process';
import { readFileSync, realpathSync, writeFileSync } from 'node:fs';
import { resolve } from 'node:path';
import { offlineServices } from '../support/bridge';
import { accountWorld, type ElyUser, type Player } from '../support/doubles/accounts';
import { gameWorld, jsonAnswer, sha1, type GameWorld } from '../support/doubles/game-files';
import { javaProviderRoutes, tarGzArchive, versionBanner, type RuntimeArchive } from '../support/doubles/java';
import {
  addLoaders,
  forgeInstaller,
  loaderGame,
  loaderVersions,
  wrapper,
  wrapperMainClass,
} from '../support/doubles/loaders';
import {
  platformWorld,
  type CurseForgeMod,
  type ModrinthProject,
  type ModrinthVersion,
  type PlatformWorld,
} from '../support/doubles/platforms';
import { startDoubles, type Doubles } from '../support/doubles/server';
import { webSite, type WebSite } from '../support/doubles/webservice';
import { zipArchive } from '../support/doubles/zip';
import { jar } from '../support/platforms';
import { agentJar, standInJar } from '../support/stand-in-game';
import { headPng, iconPng, scenePng, skinPng } from './demo-pictures';

export interface DemoWorld {
  doubles: Doubles;
  platforms: PlatformWorld;
  site: WebSite;
  // The chat users: the one the demo signs in as, and the friend who answers.
  chat: { login: string; password: string; friend: string };
}

// The game: it greets, loads a world with a page of output, says READY and keeps saving until stopped.
const game = standInJar(
  'net.minecraft.client.main.Main',
  `
    java.io.PrintStream out = new java.io.PrintStream(System.out, true, "UTF-8");
    String user = "Player";
    for (int i = 0; i + 1 < args.length; i++) if (args[i].equals("--username")) user = args[i + 1];
    out.println("[main/INFO]: Setting user: " + user);
    out.println("[main/INFO]: Backend library: LWJGL version 3.3.1");
    java.io.File mods = new java.io.File("mods");
    String[] names = mods.list();
    out.println("[main/INFO]: Found " + (names == null ? 0 : names.length) + " files in mods");
    for (int chunk = 0; chunk < 120; chunk++)
      out.println("[Worker-Main-" + (chunk % 4 + 1) + "/INFO]: Loaded chunk [" + (chunk % 11 - 5) + ", " + (chunk / 11 - 5) + "]");
    out.println("[Render thread/INFO]: Мир «Новый мир» загружен");
    out.println("READY");
    for (int tick = 1;; tick++) {
      Thread.sleep(3000);
      out.println("[Server thread/INFO]: Saving chunks for level 'ServerLevel[Новый мир]' (" + tick + ")");
    }`,
);

// A loader's stand-in: says what it is and which mods it found, then starts the game as loaders do.
function loaderJar(mainClass: string, name: string): Buffer {
  return standInJar(
    mainClass,
    `
    java.io.PrintStream out = new java.io.PrintStream(System.out, true, "UTF-8");
    java.io.File[] mods = new java.io.File("mods").listFiles();
    java.util.List<String> names = new java.util.ArrayList<>();
    if (mods != null) for (java.io.File mod : mods) if (mod.getName().endsWith(".jar")) names.add(mod.getName());
    java.util.Collections.sort(names);
    out.println("[main/INFO]: ${name}: loading " + names.size() + " mods: " + String.join(", ", names));
    Class.forName("net.minecraft.client.main.Main").getMethod("main", String[].class).invoke(null, (Object) args);`,
  );
}

// A snapshot in the manifest, of the modern release's shape.
function addSnapshot(world: GameWorld, id: string): void {
  const manifestRoute = '/meta/mc/game/version_manifest_v2.json';
  const served = (route: string) =>
    JSON.parse((world.routes[route] as { body: string }).body) as Record<string, unknown>;
  const manifest = served(manifestRoute) as { latest: Record<string, string>; versions: Record<string, unknown>[] };
  const modern = manifest.versions.find((entry) => entry.id === loaderGame)!;
  const snapshot = { ...served(String(modern.url).replace('{{base}}', '')), id, type: 'snapshot' };
  const body = JSON.stringify(snapshot);
  const route = `/meta/v1/packages/${sha1(body)}/${id}.json`;
  world.json(route, snapshot);
  manifest.latest.snapshot = id;
  manifest.versions.unshift({
    id,
    type: 'snapshot',
    url: `{{base}}${route}`,
    time: '2026-02-01T00:00:00+00:00',
    sha1: sha1(body),
  });
  world.json(manifestRoute, manifest);
}

// A runtime as the provider publishes it, whose `java` answers -version as a release does and runs
// everything else on the JVM of this machine.
function demoRuntime(major: number, realJava: string): RuntimeArchive {
  const top = `jdk-${major}.0.1+12-jre`;
  const banner = versionBanner(major).replaceAll("'", `'"'"'`);
  const script = `#!/bin/sh
if [ "$1" = "-version" ]; then printf '%s' '${banner}' >&2; exit 0; fi
exec '${realJava}' "$@"
`;
  const bytes = tarGzArchive([
    { name: `${top}/release`, data: Buffer.from(`JAVA_VERSION="${major}.0.1"\n`) },
    { name: `${top}/bin/java`, data: Buffer.from(script), executable: true },
  ]);
  return {
    name: `OpenJDK${major}U-jre_x64_linux_hotspot_${major}.0.1_12.tar.gz`,
    bytes,
    sha256: createHash('sha256').update(bytes).digest('hex'),
  };
}

// The catalogue. Each row: id, title, author, kind, one-line summary, required projects.
type Kind = 'mod' | 'resourcepack' | 'shader' | 'datapack' | 'modpack';
const projects: [string, string, string, Kind, string, string[]][] = [
  ['sodium', 'Sodium', 'jellysquid3', 'mod', 'Новый движок отрисовки: в разы больше кадров в секунду.', ['fabric-api']],
  ['fabric-api', 'Fabric API', 'modmuss50', 'mod', 'Основная библиотека для модов на Fabric.', []],
  ['lumen', 'Lumen', 'brightside', 'mod', 'Мягкое динамическое освещение от факелов в руке.', ['fabric-api']],
  ['stonecutter-plus', 'Stonecutter Plus', 'masonry', 'mod', 'Камнерез режет дерево, медь и всё остальное.', []],
  [
    'pocket-map',
    'Pocket Map',
    'cartograph',
    'mod',
    'Мини-карта в углу экрана с метками и путевыми точками.',
    ['fabric-api'],
  ],
  ['quiet-nights', 'Quiet Nights', 'owl', 'mod', 'Ночью меньше монстров у дома, если рядом горит свет.', []],
  ['swift-chunks', 'Swift Chunks', 'loadfast', 'mod', 'Быстрая загрузка чанков и меньше заиканий в пути.', []],
  ['menu-tweaks', 'Menu Tweaks', 'uiworks', 'mod', 'Список модов в меню, настройки в один клик.', ['fabric-api']],
  [
    'cozy-kitchen',
    'Cozy Kitchen',
    'chef',
    'mod',
    'Кухня: плиты, кастрюли и сотня новых блюд.',
    ['fabric-api', 'cloth-lib'],
  ],
  ['cloth-lib', 'Cloth Lib', 'tailor', 'mod', 'Экран настроек для модов, которым он нужен.', []],
  ['deep-caves', 'Deep Caves', 'spelunker', 'mod', 'Огромные пещеры с подземными озёрами и новыми рудами.', []],
  ['trade-routes', 'Trade Routes', 'merchant', 'mod', 'Караваны жителей ходят между деревнями и торгуют.', []],
  ['faithful-32', 'Faithful 32x', 'pixelsmith', 'resourcepack', 'Знакомые текстуры в удвоенном разрешении.', []],
  ['soft-ui', 'Soft UI', 'roundcorner', 'resourcepack', 'Скруглённые кнопки и мягкие тёмные меню.', []],
  ['autumn-leaves', 'Autumn Leaves', 'season', 'resourcepack', 'Листва всех деревьев в цветах осени.', []],
  ['clear-water', 'Clear Water', 'aqua', 'resourcepack', 'Прозрачная вода, сквозь которую видно дно.', []],
  ['sunrise-shaders', 'Sunrise Shaders', 'optic', 'shader', 'Тёплый свет, длинные тени и живые облака.', []],
  ['crystal-shaders', 'Crystal Shaders', 'prism', 'shader', 'Яркие отражения на воде и стекле.', []],
  ['lite-shaders', 'Lite Shaders', 'lowend', 'shader', 'Красивый свет даже на встроенной видеокарте.', []],
  ['more-loot', 'More Loot', 'treasure', 'datapack', 'Сундуки в данжах богаче и разнообразнее.', []],
  ['one-player-sleep', 'One Player Sleep', 'nightowl', 'datapack', 'Ночь проходит, когда спит хотя бы один игрок.', []],
  ['graves', 'Graves', 'keeper', 'datapack', 'Вещи после смерти ждут в могиле, а не пропадают.', []],
  [
    'adventure-pack',
    'Приключения в бескрайних землях',
    'packmaker',
    'modpack',
    'Большая сборка для исследования мира.',
    [],
  ],
  ['performance-pack', 'Оптимизация+', 'fastfolk', 'modpack', 'Лёгкая сборка, которая поднимает FPS.', []],
  ['cozy-pack', 'Уютная ферма', 'farmer', 'modpack', 'Кухня, ферма и тихие ночи для спокойной игры.', []],
];

const fileOf = (kind: Kind, id: string, number: string): string =>
  kind === 'mod' ? `${id}-${number}.jar` : kind === 'modpack' ? `${id}-${number}.mrpack` : `${id}-${number}.zip`;

const loadersOf: Record<Kind, string[]> = {
  mod: ['fabric', 'quilt'],
  resourcepack: ['minecraft'],
  shader: ['iris', 'optifine'],
  datapack: ['datapack'],
  modpack: ['fabric'],
};

const description = (title: string, summary: string): string => `## ${title}

${summary}

- работает на 1.20.1 с Fabric и Quilt;
- не трогает миры: его можно выключить в любой момент;
- настройки лежат в папке \`config\`.

> Проверено на сотне миров сообщества.`;

function packArchive(world: PlatformWorld, name: string, number: string, mods: ModrinthVersion[]): Buffer {
  const index = {
    formatVersion: 1,
    game: 'minecraft',
    versionId: number,
    name,
    summary: `${name}, версия ${number}`,
    dependencies: { minecraft: loaderGame, 'fabric-loader': loaderVersions.fabric },
    files: mods.map((mod) => ({
      path: `mods/${mod.filename}`,
      hashes: { sha1: sha1(mod.bytes), sha512: createHash('sha512').update(mod.bytes).digest('hex') },
      env: { client: 'required', server: 'required' },
      downloads: [world.publish(`pack-${mod.filename}`, mod.bytes)],
      fileSize: mod.bytes.length,
    })),
  };
  return zipArchive({
    'modrinth.index.json': JSON.stringify(index, null, 2),
    'overrides/options.txt': 'lang:ru_ru\nrenderDistance:12\n',
    'overrides/config/welcome.txt': `Добро пожаловать в «${name}»!\n`,
  });
}

function modrinthCatalogue(world: PlatformWorld): ModrinthProject[] {
  const built: ModrinthProject[] = [];
  projects.forEach(([id, title, author, kind, summary, requires], n) => {
    const numbers = kind === 'modpack' ? ['1.1.0', '1.0.0'] : ['2.1.0', '2.0.3', '1.9.0'];
    const versions = numbers.map((number, age): ModrinthVersion => ({
      id: `${id}-${number}`,
      versionNumber: number,
      filename: fileOf(kind, id, number),
      bytes:
        kind === 'mod'
          ? jar(`${id}-${number}`)
          : zipArchive({ 'pack.mcmeta': JSON.stringify({ pack: { pack_format: 15, description: title } }) }),
      gameVersions: age === 2 ? ['1.19.4'] : [loaderGame, '1.20'],
      loaders: loadersOf[kind],
      dependencies: requires.map((project) => ({ project_id: project, dependency_type: 'required' as const })),
      changelog: age === 0 ? `## ${number}\n\n- исправлено падение при выходе\n- быстрее на 10%` : '',
    }));
    built.push({
      id,
      title,
      author,
      projectType: kind,
      description: summary,
      body: description(title, summary),
      iconUrl: world.publish(`icon-${id}.png`, iconPng(n + 1)),
      downloads: 1_250_000 - n * 41_300,
      categories: kind === 'mod' ? ['fabric', 'quilt'] : loadersOf[kind],
      gallery: [0, 1, 2].map((shot) => world.publish(`shot-${id}-${shot}.png`, scenePng(n * 3 + shot))),
      versions,
    });
  });
  // The modpacks bring a few of the catalogue's mods each, in their latest versions.
  const latest = (id: string): ModrinthVersion => built.find((project) => project.id === id)!.versions[0]!;
  const contents: Record<string, string[]> = {
    'adventure-pack': ['fabric-api', 'deep-caves', 'trade-routes', 'pocket-map'],
    'performance-pack': ['fabric-api', 'sodium', 'swift-chunks'],
    'cozy-pack': ['fabric-api', 'cloth-lib', 'cozy-kitchen', 'quiet-nights'],
  };
  for (const project of built.filter((each) => each.projectType === 'modpack'))
    for (const version of project.versions)
      version.bytes = packArchive(
        world,
        project.title,
        version.versionNumber,
        contents[project.id]!.slice(0, version.versionNumber === '1.0.0' ? -1 : undefined).map(latest),
      );
  return built;
}

function curseforgeCatalogue(world: PlatformWorld): CurseForgeMod[] {
  const mods: [number, string, string, number, string][] = [
    [238222, 'Just Enough Recipes', 'recipes', 6, 'Все рецепты игры и модов в одном окне.'],
    [306612, 'Fabric API', 'fabric', 6, 'Основная библиотека для модов на Fabric.'],
    [348521, 'Better Villages', 'builder', 6, 'Деревни красивее и больше, с новыми домами.'],
    [419699, 'Waystones Lite', 'traveller', 6, 'Путевые камни для быстрых путешествий.'],
    [531761, 'Storage Drawers', 'tidy', 6, 'Ящики, в которых порядок наводится сам.'],
    [612345, 'Pastel Textures', 'painter', 12, 'Пастельные цвета для всех блоков.'],
    [712345, 'Golden Hour Shaders', 'light', 6552, 'Мягкий закатный свет и туман.'],
    [812345, 'Skyblock Islands', 'islander', 6945, 'Набор островов для игры на выживание.'],
  ];
  return mods.map(([id, name, author, classId, summary], n) => ({
    id,
    name,
    author,
    classId,
    summary,
    iconUrl: world.publish(`cf-icon-${id}.png`, iconPng(40 + n)),
    downloads: 98_000_000 - n * 7_000_000,
    files: [0, 1].map((age) => ({
      id: id * 10 + 2 - age,
      fileName: `${name.toLowerCase().replaceAll(' ', '-')}-1.20.1-${3 - age}.0.${classId === 6 ? 'jar' : 'zip'}`,
      displayName: `${name} 1.20.1-${3 - age}.0`,
      bytes: jar(`cf-${id}-${age}`),
      gameVersions: [loaderGame, 'Fabric', 'Client'],
      dependencies: id === 419699 ? [{ modId: 306612, relationType: 3 }] : [],
    })),
  }));
}

function newsOf(site: WebSite): unknown[] {
  const picture = site.release('news-season.png', scenePng(7, 640, 320)).url;
  return [
    {
      id: 'season',
      title: 'Открыт новый сезон на сервере',
      body: 'Новая карта, ярмарка в субботу и награды за первые постройки.\nЗаходите!',
      image: picture,
      date: '2026-12-20',
      tag: 'event',
      pinned: true,
    },
    {
      id: 'release',
      title: 'Вышла версия 1.1: быстрее запуск и две новые темы',
      body: 'Что нового:\n— запуск вдвое быстрее\n— темы «Лес» и «Закат»\n— экспорт сборки для друга в чат',
      date: '2026-12-12',
      tag: 'update',
    },
    {
      id: 'fix',
      title: 'Вход через Ely.by снова работает',
      body: 'Спасибо всем, кто писал.',
      date: '2026-11-30',
      tag: 'bugfix',
    },
    {
      id: 'cf',
      title: 'Сборки с CurseForge',
      body: 'Теперь в браузере контента можно искать и там.',
      date: '2026-11-02',
      tag: 'feature',
    },
  ];
}

export async function startDemoWorld(servicesFile: string, launcherBinary?: string): Promise<DemoWorld> {
  const doubles = await startDoubles();
  const realJava = realpathSync(execFileSync('which', ['java'], { encoding: 'utf8' }).trim());

  const world = gameWorld({ '1.20.1': game, '1.8.9': game });
  addSnapshot(world, '23w31a');
  const forgeLike = (output: string) =>
    forgeInstaller(loaderGame, {
      libraries: [],
      data: { PATCHED: { client: `[${output}]`, server: `[${output}]` } },
    });
  addLoaders(
    world,
    {
      forge: forgeLike(`net.minecraftforge:forge:${loaderGame}-${loaderVersions.forge}:client`),
      neoforge: forgeLike(`net.neoforged:forge:${loaderGame}-${loaderVersions.neoforge}:client`),
    },
    {
      [`net.fabricmc:fabric-loader:${loaderVersions.fabric}`]: loaderJar(
        'net.fabricmc.loader.impl.launch.knot.KnotClient',
        'Fabric Loader',
      ),
      [`org.quiltmc:quilt-loader:${loaderVersions.quilt}`]: loaderJar(
        'org.quiltmc.loader.impl.launch.knot.KnotClient',
        'Quilt Loader',
      ),
      [wrapper]: loaderJar(wrapperMainClass, 'Forge'),
    },
  );
  const agent = agentJar();
  world.file('/authlib/agent.jar', agent);
  world.json('/authlib/artifact/latest.json', {
    download_url: '{{base}}/authlib/agent.jar',
    checksums: { sha256: createHash('sha256').update(agent).digest('hex') },
  });
  const gameScenario = doubles.scenario(world.routes);
  const serverStatus = doubles.scenario({
    '*': jsonAnswer({ online: true, players: { online: 37, max: 200 }, motd: { clean: ['Добро пожаловать!'] } }),
  });

  const runtimes = doubles.scenario(
    javaProviderRoutes([8, 17, 21].map((major) => ({ major, archive: demoRuntime(major, realJava), system: 'linux' }))),
  );

  const platforms = platformWorld(doubles.origin, {});
  platforms.catalogue.modrinth = modrinthCatalogue(platforms);
  platforms.catalogue.curseforge = curseforgeCatalogue(platforms);

  const players: Player[] = [
    { id: randomUUID().replaceAll('-', ''), name: 'Steve_Demo', skin: { png: skinPng(1), slim: false } },
  ];
  const elyUsers: ElyUser[] = [
    {
      login: 'demo',
      password: 'demo',
      profile: { id: randomUUID().replaceAll('-', ''), name: 'Alex_Ely' },
      skin: { png: skinPng(2), slim: true },
    },
  ];
  // The avatar service gives the demo's two players their own skins, and any other name one of a few
  // others, as the public service has a head for every name.
  const seedOf = (name: string) =>
    name === players[0]!.name ? 1 : name === elyUsers[0]!.profile.name ? 2 : 3 + (name.length % 5);
  const avatars = {
    head: (name: string, size: number) => headPng(seedOf(name), size),
    skin: (name: string) => skinPng(seedOf(name)),
  };
  const accounts = accountWorld(doubles.origin, { players, elyUsers, microsoft: { pendingPolls: 2 }, avatars });

  const site = webSite(doubles.origin);
  site.news = newsOf(site);
  const binary = launcherBinary ?? resolve(import.meta.dirname, '../../build/linux/bin/pellisar-launcher');
  site.manifest = {
    version: '1.1.0',
    changelog: '— запуск вдвое быстрее\n— две новые темы оформления',
    release_date: '2026-12-12',
    platforms: { linux: site.release('pellisar-launcher-1.1.0', readFileSync(binary)) },
  };
  const me = site.chat.addUser({ handle: 'demo', password: 'demo', display_name: 'Игрок' });
  const friend = site.chat.addUser({ handle: 'anya', password: 'anya', display_name: 'Аня' });
  site.chat.befriend(me, friend);
  const answers = ['Привет! Во что играем?', 'Давай, я уже на сервере.', 'Скинь сборку, я поставлю.', 'Ага 👍'];
  let answered = 0;
  site.chat.onMessage = (message, members) => {
    if (message.sender_id === friend.id || !members.some((member) => member.id === friend.id)) return;
    setTimeout(() => {
      site.chat.post(message.conversation_id, friend, 'text', { text: answers[answered++ % answers.length]! });
    }, 1500);
  };

  const packList = platforms.publish(
    'packs.json',
    Buffer.from(
      JSON.stringify({
        packs: platforms.catalogue.modrinth
          .filter((project) => project.projectType === 'modpack')
          .map((project) => ({
            id: project.id,
            title: project.title,
            url: platforms.fileUrl(`list-${project.versions[0]!.filename}`),
            sha1: sha1(project.versions[0]!.bytes),
          })),
      }),
    ),
  );
  for (const project of platforms.catalogue.modrinth.filter((each) => each.projectType === 'modpack'))
    platforms.publish(`list-${project.versions[0]!.filename}`, project.versions[0]!.bytes);

  const services = {
    ...(await offlineServices()),
    ...world.services(gameScenario.base),
    authlib_injector: `${gameScenario.base}/authlib`,
    server_status: serverStatus.url(''),
    adoptium_api: runtimes.base,
    zulu_api: runtimes.base,
    java_download_sources: [`${doubles.origin}/`],
    ...platforms.services(),
    ...accounts.services(),
    ...site.services(),
    custom_packs: { url: packList },
  };
  writeFileSync(servicesFile, JSON.stringify(services, null, 2));
  return { doubles, platforms, site, chat: { login: 'demo', password: 'demo', friend: 'anya' } };
}

if (resolve(process.argv[1] ?? '') === resolve(import.meta.dirname, 'demo-world.ts')) {
  const servicesFile = process.argv[2];
  if (!servicesFile) throw new Error('usage: demo-world.ts SERVICES_FILE [LAUNCHER_BINARY]');
  const { doubles } = await startDemoWorld(servicesFile, process.argv[3]);
  process.stdout.write('ready\n');
  const stop = (): void => void doubles.close().then(() => process.exit(0));
  process.on('SIGTERM', stop);
  process.on('SIGINT', stop);
}
