// Pictures of the pages, for looking at them: `npx tsx tests/support/screenshot.ts [folder] [screens] [--quick]`,
// `screens` being a pattern of the screens' names to take (all by default).
// Takes every screen at the window's first size and maximised on a full-HD screen, in a dark and a
// light theme (with `--quick`, the dark theme at the first size only), against a fresh data root with
// one account, one instance, a remembered server, news and a catalogue of the mod platforms shaped
// like theirs: long titles, missing icons, real-length descriptions and pictures. A screen that
// cannot be reached is named at the end, and the run fails.

import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import type { Locator, Page } from 'playwright-core';
import { panelKinds } from '../../launcher/ui/src/overlay/catalogue';
import { png, pngOf } from './accounts';
import { Bridge, offlineServices } from './bridge';
import { animationsSettled, launchChromium } from './browser';

import { backendPath, joinBackend, localPath, type Headless } from './headless';
import { capeTexture, dataUrl, skinTexture } from './skins';
import type { Catalogue, PlatformWorld } from './doubles/platforms';
import { webSite } from './doubles/webservice';
import { packIndex, sha1, writePack } from './packs';
import { fillMods, jar, modIcon, platformBench } from './platforms';

const quick = process.argv.includes('--quick');
const [folderArgument, patternArgument] = process.argv.slice(2).filter((argument) => argument !== '--quick');
const allSizes = [
  { name: '800x600', width: 800, height: 600 },
  { name: '1920x1080', width: 1920, height: 1080 },
];
const sizes = quick ? allSizes.slice(0, 1) : allSizes;
const themes = quick ? ['velk-dark'] : ['velk-dark', 'purple-light'];

interface Screen {
  name: string;
  show: (page: Page, bridge: Bridge) => Promise<void>;
  /** Undoes what `show` changed beyond the page, before the next screen. */
  after?: (bridge: Bridge) => Promise<void>;
}

async function changeSettings(bridge: Bridge, change: Record<string, unknown>): Promise<void> {
  const settings = await bridge.headless.invoke<object>('load_settings');
  await bridge.headless.invoke('save_settings', { settings: { ...settings, ...change } });
}

// A picture behind the pages, as a player sets one: a sky over a hill of grass.
const pictureFolder = mkdtempSync(path.join(tmpdir(), 'pellisar-shots-'));
const backgroundPicture = path.join(pictureFolder, 'фон.png');
writeFileSync(
  backgroundPicture,
  pngOf(320, 180, (x, y) =>
    y < 110 + Math.round(18 * Math.sin(x / 40))
      ? ((0x58 + (y >> 1)) << 24) | ((0x90 + (y >> 2)) << 16) | (0xe0 << 8) | 0xff
      : (0x3a << 24) | ((0x86 - ((y - 100) >> 1)) << 16) | (0x32 << 8) | 0xff,
  ),
);

const screens: Screen[] = [
  { name: 'home', show: (page) => page.getByRole('tab', { name: 'Главная' }).click() },
  { name: 'news', show: (page) => page.getByRole('tab', { name: 'Новости' }).click() },
  { name: 'discover', show: (page) => page.getByRole('tab', { name: 'Браузер' }).click() },
  { name: 'library', show: (page) => page.getByRole('tab', { name: 'Сборки' }).click() },
  {
    name: 'instance',
    show: async (page) => {
      await page.getByRole('tab', { name: 'Сборки' }).click();
      await page.getByRole('button', { name: /^Выживание/ }).click();
      await page.getByTestId('instance-title').waitFor();
    },
  },
  {
    name: 'instance-logs',
    show: async (page) => {
      await page.getByRole('tab', { name: 'Сборки' }).click();
      await page.getByRole('button', { name: /^Выживание/ }).click();
      await page.getByRole('tab', { name: 'Логи' }).click();
      await page.getByRole('log').waitFor();
    },
  },
  {
    name: 'data-folder',
    show: async (page) => {
      await page.getByRole('tab', { name: 'Сборки' }).click();
      await page.getByRole('button', { name: /^Выживание/ }).click();
      await page.getByRole('button', { name: 'Обзор файлов (внутри лаунчера)' }).click();
      await page.getByRole('list', { name: 'Содержимое папки' }).waitFor();
    },
  },
  {
    name: 'new-instance',
    show: async (page) => {
      await page.getByRole('tab', { name: 'Сборки' }).click();
      await page.getByRole('button', { name: 'Создать' }).first().click();
    },
  },
  ...(
    [
      ['instance-options', 'Общие'],
      ['instance-core', 'Ядро (Core)'],
      ['instance-advanced', 'Расширенные'],
    ] as const
  ).map(([name, section]) => ({
    name,
    show: async (page: Page) => {
      await openInstance(page, 'Выживание');
      await page.getByRole('tablist', { name: 'Разделы сборки' }).getByRole('tab', { name: 'Настройки' }).click();
      await page.getByRole('tablist', { name: 'Разделы настроек сборки' }).getByRole('tab', { name: section }).click();
    },
  })),
  {
    name: 'instance-mods',
    show: async (page) => {
      await openInstance(page, 'Оптимизация');
      await page.getByTestId('content-row').first().waitFor();
    },
  },
  {
    name: 'instance-mods-scrolled',
    show: async (page) => {
      await openInstance(page, 'Оптимизация');
      await page.getByTestId('content-row').first().waitFor();
      await page.evaluate(() => document.querySelector('main')!.scrollTo({ top: 12_000 }));
    },
  },
  ...(
    [
      ['instance-resourcepacks', 'Ресурспаки'],
      ['instance-shaders', 'Шейдеры'],
    ] as const
  ).map(([name, folder]) => ({
    name,
    show: async (page: Page) => {
      await openInstance(page, 'Оптимизация');
      await page.getByRole('tablist', { name: 'Папки контента' }).getByRole('tab', { name: folder }).click();
      await page.getByTestId('content-row').first().waitFor();
    },
  })),
  {
    name: 'instance-worlds',
    show: async (page) => {
      await openInstance(page, 'Оптимизация');
      await page.getByRole('tablist', { name: 'Разделы сборки' }).getByRole('tab', { name: 'Миры' }).click();
      await page.getByRole('list', { name: 'Миры' }).waitFor();
    },
  },
  {
    name: 'instance-discover',
    show: async (page) => {
      await (await openAddPanel(page)).getByRole('listitem').first().waitFor();
    },
  },
  {
    name: 'instance-discover-shaders',
    show: async (page) => {
      await openAddPanel(page);
      await page.getByRole('complementary').getByRole('tab', { name: 'Шейдеры' }).click();
    },
  },
  {
    name: 'instance-discover-project',
    show: async (page) => {
      await (await openAddPanel(page)).getByRole('button', { name: /^S?Sodium/ }).click();
      await page
        .getByRole('dialog', { name: /Sodium/ })
        .getByTestId('project-title')
        .waitFor();
    },
  },
  {
    name: 'instance-pack',
    show: async (page) => {
      await openInstance(page, 'Приключения');
      await page.getByRole('tablist', { name: 'Разделы сборки' }).getByRole('tab', { name: 'Настройки' }).click();
      await page.getByRole('tablist', { name: 'Разделы настроек сборки' }).getByRole('tab', { name: 'Сборка' }).click();
      await page.getByRole('button', { name: /^Текущий выбор/ }).click();
      await page.getByRole('listbox', { name: 'Версии сборки' }).waitFor();
    },
  },
  {
    name: 'instance-pack-versions',
    show: async (page) => {
      await openInstance(page, 'Приключения');
      await page.getByRole('tablist', { name: 'Разделы сборки' }).getByRole('tab', { name: 'Настройки' }).click();
      await page
        .getByRole('tablist', { name: 'Разделы настроек сборки' })
        .getByRole('tab', { name: 'Ядро (Core)' })
        .click();
      await page.getByRole('button', { name: 'Выбрать версию сборки…' }).click();
      await page.getByRole('dialog').waitFor();
    },
  },
  {
    name: 'export',
    show: async (page) => {
      await openInstance(page, 'Оптимизация');
      await page.getByRole('button', { name: 'Экспорт' }).click();
      await page.getByRole('switch', { name: 'Моды /mods' }).waitFor();
    },
  },
  {
    name: 'home-join',
    show: (page) => page.getByRole('list', { name: 'Серверы' }).getByRole('button').first().click(),
  },
  {
    name: 'home-modpack',
    show: (page) => page.getByRole('list', { name: 'Популярные сборки' }).getByRole('button').first().click(),
  },
  {
    name: 'news-reader',
    show: async (page) => {
      await page.getByRole('tab', { name: 'Новости' }).click();
      await page.getByRole('list', { name: 'Новости' }).getByRole('button').first().click();
    },
  },
  { name: 'discover-project', show: async (page) => void (await openProject(page)) },
  { name: 'discover-versions', show: async (page) => void (await openProject(page, 'Версии')) },
  {
    name: 'discover-version-details',
    show: async (page) => {
      const view = await openProject(page, 'Версии');
      await view.getByTitle('Описание версии, зависимости, скачать в папку').first().click();
      await page.getByRole('heading', { name: 'Changelog' }).waitFor();
    },
  },
  { name: 'discover-screenshots', show: async (page) => void (await openProject(page, 'Скриншоты')) },
  {
    name: 'discover-screenshot-viewer',
    show: async (page) => {
      const view = await openProject(page, 'Скриншоты');
      await view.getByRole('img', { name: 'Скриншот 1' }).click();
    },
  },
  {
    name: 'discover-modpacks',
    show: async (page) => {
      await page.getByRole('tab', { name: 'Браузер' }).click();
      await page.getByRole('tablist', { name: 'Тип контента' }).getByRole('tab', { name: 'Сборки' }).click();
    },
  },
  { name: 'settings', show: (page) => page.getByRole('tab', { name: 'Настройки' }).first().click() },
  {
    name: 'theme-editor',
    show: async (page) => {
      await page.getByRole('tab', { name: 'Настройки' }).first().click();
      await page.getByRole('button', { name: 'Создать тему' }).click();
      await page.getByRole('button', { name: 'Расширенные настройки' }).click();
    },
  },
  { name: 'advanced', show: (page) => page.getByRole('tab', { name: 'Расширенные' }).click() },
  { name: 'skins', show: (page) => page.getByRole('tab', { name: 'Скины' }).click() },
  { name: 'skins-3d', show: (page) => wardrobe(page, { threeD: true }) },
  { name: 'skins-slim', show: (page) => wardrobe(page, { preset: 'Алекс' }) },
  { name: 'skins-legacy', show: (page) => wardrobe(page, { preset: 'Старый 64x32' }) },
  { name: 'skins-legacy-3d', show: (page) => wardrobe(page, { preset: 'Старый 64x32', threeD: true }) },
  { name: 'skins-cape', show: (page) => wardrobe(page, { preset: 'С плащом' }) },
  { name: 'skins-cape-3d', show: (page) => wardrobe(page, { preset: 'С плащом', threeD: true }) },
  { name: 'account', show: (page) => page.getByRole('button', { name: /^Аккаунт/ }).click() },
  {
    name: 'background',
    show: async (page, bridge) => {
      await changeSettings(bridge, { background: backendPath(backgroundPicture) });
      await page.locator('img[src*="asset"]').first().waitFor();
      await page.evaluate(() => Promise.all(Array.from(document.images, (image) => image.decode().catch(() => null))));
    },
    after: (bridge) => changeSettings(bridge, { background: '' }),
  },
  {
    name: 'toast-download',
    show: async (page, bridge) => {
      bridge.broadcast('download_progress', { task_name: 'Fabric 1.21.1: библиотеки', downloaded: 37, total: 112 });
      await page.getByRole('progressbar').waitFor();
      await page.evaluate(() => {
        for (const text of ['Сборка «Выживание» запускается…', 'Ошибка: сервер не отвечает'])
          window.dispatchEvent(new CustomEvent('qv_toast', { detail: text }));
      });
      await page.getByRole('status').nth(1).waitFor();
    },
  },
  {
    name: 'sign-in',
    show: async (page) => {
      await page.getByRole('button', { name: /^Аккаунт/ }).click();
      await page.getByRole('radio', { name: 'Microsoft' }).click();
    },
  },
];

// Every panel of the overlay on one board, over a stand-in for the game's picture, and the picker.
async function showOverlay(page: Page, bridgeUrl: string, folder: string, suffix: string): Promise<void> {
  // Before the page's own scripts, and whether or not another screen has opened our origin yet.
  const widgets = panelKinds.map((kind, index) => ({ id: `panel-${index}`, kind }));
  await page.addInitScript(
    (layout) => localStorage.setItem('qv_overlay_layout_v2', layout),
    JSON.stringify({ backdropStrength: 0.34, widgets }),
  );
  await page.goto(`${bridgeUrl}?overlay=1`);
  await page.addStyleTag({
    content: 'html { background: linear-gradient(#7fb2f0 0 45%, #5d9b3a 45% 60%, #7a5431 60%) !important; }',
  });
  await page.locator('[data-kind="seed_idea"]').waitFor();
  await page.evaluate(() => document.fonts.ready);
  for (const [name, scroll] of [
    ['overlay', 0],
    ['overlay-end', 1e6],
  ] as const) {
    await page.evaluate((top) => document.querySelector('.overlay-root > div:last-child')?.scrollTo(0, top), scroll);
    const file = path.join(folder, `${name}-${suffix}.png`);
    await page.screenshot({ path: file });
    console.log(file);
  }
  await page.getByRole('button', { name: 'Панели' }).click();
  const file = path.join(folder, `overlay-picker-${suffix}.png`);
  await page.screenshot({ path: file });
  console.log(file);
}

async function openInstance(page: Page, name: string): Promise<void> {
  await page.getByRole('tab', { name: 'Сборки' }).click();
  await page.getByRole('button', { name: new RegExp(`^${name}`) }).click();
  await page.getByTestId('instance-title').waitFor();
}

/** The instance's side panel for adding content, once its results are shown. */
async function openAddPanel(page: Page): Promise<Locator> {
  await openInstance(page, 'Оптимизация');
  await page.getByRole('button', { name: 'Добавить' }).click();
  const results = page.getByRole('complementary').getByRole('list', { name: 'Результаты' });
  await results.waitFor();
  return results;
}

/** An instance of 500 mods with their metadata, some of them disabled, some icons missing. */
async function fillInstance(launcher: Headless, world: PlatformWorld): Promise<void> {
  const id = await launcher.invoke<string>('create_instance', {
    name: 'Оптимизация и очень длинное название сборки, которое не помещается ни в одну строку заголовка',
    gameVersion: '1.20.1',
    loader: 'fabric',
    loaderVersion: '0.15.7',
    icon: null,
  });
  const folder = localPath(joinBackend(await launcher.invoke<string>('get_data_dir'), 'instances', id));
  // Every seventh icon's address answers nothing, as with no network.
  const icon = (n: number) =>
    n % 7 === 1 ? `http://127.0.0.1:9/icon-${n}.png` : world.publish(`icon-${n}.png`, modIcon(n));
  fillPacks(folder, 'resourcepacks', resourcePacks, icon);
  fillPacks(folder, 'shaderpacks', shaderPacks, icon);
  for (const save of worlds) mkdirSync(path.join(folder, 'saves', save), { recursive: true });
  fillMods(folder, 500, (n) =>
    n % 7 === 1 ? `http://127.0.0.1:9/icon-${n}.png` : world.publish(`icon-${n}.png`, modIcon(n)),
  );
}

const resourcePacks = [
  'Faithful 32x',
  'Fresh Animations',
  'Очень подробный набор текстур для средневековых построек и деревень с долгим названием',
  'Default Dark Mode',
];
const shaderPacks = ['Complementary Reimagined', 'BSL Shaders', 'Шейдеры без записи'];
const worlds = ['Новый мир', 'Выживание с друзьями на сервере, который давно закрыт, копия от 2023 года', 'Creative'];

/** Resource or shader packs in their folder: the last without a record, one switched off. */
function fillPacks(instance: string, folder: string, titles: string[], icon: (n: number) => string): void {
  mkdirSync(path.join(instance, folder), { recursive: true });
  mkdirSync(path.join(instance, '.data'), { recursive: true });
  const meta: Record<string, object> = {};
  titles.forEach((title, n) => {
    const file = `${title.replaceAll(' ', '_')}.zip`;
    writeFileSync(path.join(instance, folder, n === 1 ? `${file}.disabled` : file), `zip ${n}`);
    if (n < titles.length - 1)
      meta[file] = { project_id: `R${n}`, version_id: `RV${n}`, title, icon_url: icon(n), version_name: `v${n + 1}.4` };
  });
  writeFileSync(path.join(instance, '.data', `${folder}_meta.json`), JSON.stringify(meta, null, 2));
}

/** A modpack installed from Modrinth, with versions to move to, the newest of them with a long name. */
async function installPack(launcher: Headless, world: PlatformWorld, folder: string): Promise<void> {
  const title = 'Приключения в бескрайних землях: большая сборка';
  const numbers = ['3.0.0-beta.4+1.20.1 «Подземелья и драконы: большое обновление»', '2.1.3', '2.0.0', '1.0.0'];
  const versions = numbers.map((number, n) => {
    const mod = jar(`pack-mod-${n}.jar`);
    const url = world.publish(`pack-mod-${n}.jar`, mod);
    const file = path.join(folder, `pack-${n}.mrpack`);
    writePack(
      file,
      packIndex(title, [{ path: `mods/pack-mod-${n}.jar`, url, sha1: sha1(mod) }], { 'fabric-loader': '0.15.7' }),
    );
    return { id: `pack-${n}`, versionNumber: number, filename: `pack-${n}.mrpack`, bytes: readFileSync(file) };
  });
  world.catalogue.modrinth!.find((project) => project.id === 'pack')!.versions = versions;
  await launcher.invoke('install_mrpack_from_url', {
    url: `${world.base}/files/pack-2/pack-2.mrpack`,
    name: title,
    modrinthProjectId: 'pack',
    modrinthVersionId: 'pack-2',
  });
}

/** The skins page, in 3D or not, with a preset open in the editor. */
async function wardrobe(page: Page, view: { preset?: string; threeD?: boolean }): Promise<void> {
  await page.getByRole('tab', { name: 'Скины' }).click();
  if (view.threeD) await page.getByRole('radio', { name: '3D' }).click();
  if (view.preset) await page.getByTestId('preset').filter({ hasText: view.preset }).click();
  if (view.threeD) {
    await page.getByTestId('skin-3d').waitFor();
    // A few frames of the walk, so the model stands in the picture.
    await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
  }
}

const classic = dataUrl(skinTexture());
const presets = [
  { id: 'preset_1', name: 'Стив', skin_type: 'local', skin_data: classic, model: 'default' },
  { id: 'preset_2', name: 'Алекс', skin_type: 'local', skin_data: classic, model: 'slim' },
  {
    id: 'preset_3',
    name: 'Старый 64x32',
    skin_type: 'local',
    skin_data: dataUrl(skinTexture({ legacy: true })),
    model: 'default',
  },
  {
    id: 'preset_4',
    name: 'С плащом',
    skin_type: 'local',
    skin_data: classic,
    model: 'default',
    cape_url: dataUrl(capeTexture()),
    cape_type: 'local',
  },
];

/** Opens Sodium's view from the content browser, on its tab `tab` when one is named. */
async function openProject(page: Page, tab?: string): Promise<Locator> {
  await page.getByRole('tab', { name: 'Браузер' }).click();
  await page
    .getByRole('list', { name: 'Результаты' })
    .getByRole('button', { name: /^S?Sodium/ })
    .click();
  const view = page.getByRole('dialog', { name: /Sodium/ });
  await view.getByTestId('project-title').waitFor();
  if (tab) await view.getByRole('tab', { name: tab }).click();
  return view;
}

const description = `Sodium — мод оптимизации отрисовки, который заметно поднимает частоту кадров.

## Возможности

- новый движок отрисовки чанков;
- меньше заиканий при загрузке мира;
- совместим с большинством модов через [Fabric API](https://example.org/fabric-api).

> Работает и на слабых видеокартах.

\`\`\`
-Xmx4G -XX:+UseG1GC
\`\`\`

Подробности в [вики проекта](https://example.org/wiki). `.repeat(2);

function catalogue(pictures: string[]): Catalogue {
  const version = (id: string, number: string, game: string, extra = {}) => ({
    id,
    versionNumber: number,
    filename: `${id}.jar`,
    bytes: jar(`${id}.jar`),
    gameVersions: [game],
    ...extra,
  });
  return {
    modrinth: [
      {
        id: 'sodium',
        title: 'Sodium',
        author: 'jellysquid3',
        body: description,
        gallery: pictures,
        versions: [
          version('sodium-0.5.11', 'mc1.21.1-0.5.11', '1.21.1', {
            changelog: '## Исправлено\n\n- падение при смене ресурспака\n- **утечка** памяти в шейдерах',
            dependencies: [{ project_id: 'fabric-api', dependency_type: 'required' }],
          }),
          version('sodium-0.5.8', 'mc1.20.1-0.5.8', '1.20.1'),
        ],
      },
      {
        id: 'fabric-api',
        title: 'Fabric API',
        author: 'modmuss50',
        versions: [version('fabric-api-0.92', '0.92.2+1.20.1', '1.20.1')],
      },
      {
        id: 'very-long',
        title: 'Невероятно длинное название мода, которое не помещается ни в одну строку карточки результата поиска',
        author: 'автор-с-очень-длинным-именем-которое-тоже-не-помещается',
        versions: [],
      },
      {
        id: 'pack',
        title: 'Приключения в бескрайних землях: большая сборка',
        projectType: 'modpack',
        versions: [version('pack-1', '1.0', '1.20.1')],
      },
    ],
  };
}

async function main(folder: string, wanted: RegExp): Promise<string[]> {
  const unreached: string[] = [];
  mkdirSync(folder, { recursive: true });
  const browser = await launchChromium();
  const bench = await platformBench({});
  const site = webSite(bench.doubles.origin);
  site.news = [
    {
      id: 'pin',
      title: 'Пробный сезон открыт',
      body: 'Заходите на сервер.\nВсе миры сохранены.',
      date: '2025-07-01',
      tag: 'event',
      pinned: true,
    },
    {
      id: 'upd',
      title: 'Версия 1.4: быстрее запуск и новые темы оформления для лаунчера',
      body: 'Что нового:\n— запуск вдвое быстрее\n— две светлые темы',
      date: '2025-06-20',
      tag: 'update',
    },
    { id: 'fix', title: 'Исправлено', body: 'Вход через Ely.by снова работает.', date: '2025-06-02', tag: 'bugfix' },
    { id: 'new', title: 'Сборки с CurseForge', body: 'Теперь можно искать и там.', date: '2025-05-15', tag: 'feature' },
  ];
  const pictures = [0, 1, 2].map((n) =>
    bench.world.publish(`shot-${n}.png`, png(320, 180, 0x2a6fdbff + n * 0x30000000)),
  );
  Object.assign(bench.world.catalogue, catalogue(pictures));
  const status = {
    online: true,
    players: { online: 12, max: 100 },
    motd: { clean: ['Добро пожаловать на наш сервер!'] },
  };
  const headless = bench.start({
    services: {
      ...(await offlineServices()),
      ...bench.world.services(),
      ...site.services(),
      server_status: bench.doubles.scenario({ '*': { body: JSON.stringify(status) } }).url(''),
    },
  });
  const bridge = await Bridge.start({ headless });
  try {
    await headless.invoke('add_recent_server', { ip: 'play.example.org', name: 'Наш сервер', instanceId: null });
    // An Ely.by account, whose wardrobe is open and which signs in nowhere at start.
    const offline = await bridge.headless.invoke<{ uuid: string }>('login_offline', { username: 'Strider' });
    const account = { ...offline, id: `elyby-${offline.uuid}`, acc_type: 'elyby', active_skin_id: 'preset_1' };
    await bridge.headless.invoke('save_profiles', {
      profiles: { accounts: [account], active_account_id: account.id, skin_presets: presets },
    });
    await bridge.headless.invoke('create_instance', {
      name: 'Выживание',
      gameVersion: '1.21.1',
      loader: 'fabric',
      loaderVersion: '0.16.9',
      icon: null,
    });
    await fillInstance(bridge.headless, bench.world);
    await installPack(bridge.headless, bench.world, bench.folder);
    for (const theme of themes) {
      const settings = await bridge.headless.invoke<object>('load_settings');
      await bridge.headless.invoke('save_settings', {
        settings: { ...settings, theme, internal_file_browser: true, show_advanced_tab: true },
      });
      for (const size of sizes) {
        const page = await browser.newPage({ viewport: { width: size.width, height: size.height } });
        // A screen that is there at all is there within seconds; waiting longer only hides that it is not.
        page.setDefaultTimeout(15_000);
        for (const screen of screens.filter(({ name }) => wanted.test(name))) {
          const file = path.join(folder, `${screen.name}-${theme}-${size.name}.png`);
          try {
            // Each screen from a fresh start, so that no panel or dialog of the one before covers it.
            await page.goto(bridge.url);
            await page.getByTestId('account-name').filter({ hasText: 'Strider' }).waitFor();
            await screen.show(page, bridge);
            await page.evaluate(() => document.fonts.ready);
            // Let the fly-in of the page and the dialog finish before the picture; the endless ones
            // (the drifting shapes, a spinner) never do.
            await page.waitForFunction(animationsSettled);
            await page.screenshot({ path: file });
            console.log(file);
          } catch (error) {
            unreached.push(`${path.basename(file)}: ${String(error).split('\n')[0]}`);
            console.error(`not reached: ${file}`);
          } finally {
            await screen.after?.(bridge);
          }
        }
        if (wanted.test('overlay'))
          await showOverlay(page, bridge.url, folder, `${theme}-${size.name}`).catch((error: unknown) =>
            unreached.push(`overlay-${theme}-${size.name}: ${String(error).split('\n')[0]}`),
          );
        await page.close();
      }
    }
  } finally {
    await bridge.close();
    await bench.dispose();
    await browser.close();
    rmSync(pictureFolder, { recursive: true, force: true });
  }
  return unreached;
}

const unreached = await main(
  path.resolve(folderArgument ?? 'test-results/screenshots'),
  new RegExp(patternArgument ?? ''),
);
if (unreached.length > 0) {
  console.error(`${unreached.length} screens not reached:\n${unreached.join('\n')}`);
  process.exitCode = 1;
}
