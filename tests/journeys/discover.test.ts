// The home, news and content-browser pages against the real back end and the platform doubles.

import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import type { Page } from 'playwright-core';
import { expect, test } from 'vitest';
import { png } from '../support/accounts';
import { offlineServices, type Bridge } from '../support/bridge';
import type { Catalogue, CurseForgeMod, ModrinthProject } from '../support/doubles/platforms';
import { webSite, type WebSite } from '../support/doubles/webservice';
import { expectSmoothScrolling } from '../support/frames';
import { backendPath, localPath, joinBackend, type Headless } from '../support/headless';
import { addServer, serverRow } from '../support/home';
import { journeyPages } from '../support/journey-pages';
import { packIndex, sha1, writePack } from '../support/packs';
import { fabricInstance, jar, namesIn, platformBench, type PlatformBench } from '../support/platforms';

// A description that tries everything a page must not let it do.
const hostile = [
  '<p>Быстрый рендер.</p>',
  '<img src="x" onerror="window.__hostile = \'img\'">',
  '<script>window.__hostile = "script"</script>',
  '<a href="javascript:window.__hostile=\'link\'">ловушка</a> ',
  '<a href="https://example.org/wiki" target="_self">вики</a> ',
  '<iframe src="https://example.org"></iframe>',
  '<form action="https://example.org"><button>Отправить</button></form>',
].join('');

function project(id: string, title: string, extra: Partial<ModrinthProject> = {}): ModrinthProject {
  const filename = `${id}-1.0.jar`;
  return { id, title, versions: [{ id: `${id}-v1`, versionNumber: '1.0', filename, bytes: jar(filename) }], ...extra };
}

const catalogue = {
  modrinth: [
    project('sodium', 'Sodium', { body: hostile, author: 'jellysquid' }),
    project('very-long', 'Очень длинное название мода, которое никак не помещается в одну строку карточки результата'),
  ],
};

const pages = journeyPages();
let bench: PlatformBench;
let site: WebSite;
let launcher: Headless;
let bridge: Bridge;
let page: Page;

type Services = (doubles: PlatformBench['doubles']) => Promise<Record<string, unknown>> | Record<string, unknown>;

interface OpenOptions {
  catalogue?: Catalogue;
  /** Settings stored before the page first loads them. */
  settings?: Record<string, unknown>;
  /** Whether the build carries the catalogue's CurseForge key. */
  curseforgeKey?: boolean;
}

/** Starts the launcher of a test; its pages come with `show`. */
async function open(services: Services = () => ({}), options: OpenOptions = {}) {
  const started = await platformBench(options.catalogue ?? catalogue);
  pages.afterwards(() => started.dispose());
  bench = started;
  site = webSite(bench.doubles.origin);
  const platforms = bench.world.services({ curseforgeKey: options.curseforgeKey });
  launcher = bench.start({
    curseforgeKey: options.curseforgeKey,
    services: { ...(await offlineServices()), ...platforms, ...site.services(), ...(await services(bench.doubles)) },
  });
  if (options.settings) await changeSettings(launcher, options.settings);
}

async function show(viewport?: { width: number; height: number }) {
  page = await pages.show(launcher, viewport);
  bridge = pages.bridge;
}

const toast = (text: string) => page.getByRole('status').filter({ hasText: text });

async function changeSettings(headless: Headless, changes: Record<string, unknown>) {
  const settings = await headless.invoke<Record<string, unknown>>('load_settings');
  await headless.invoke('save_settings', { settings: { ...settings, ...changes } });
}

function curseforgeMod(id: number, name: string, fileId: number, extra: Partial<CurseForgeMod> = {}): CurseForgeMod {
  const fileName = `${name.toLowerCase().replaceAll(' ', '-')}-cf.jar`;
  return { id, name, files: [{ id: fileId, fileName, displayName: `${name} CF 1.0`, bytes: jar(fileName) }], ...extra };
}

async function openBrowser(viewport?: { width: number; height: number }) {
  await show(viewport);
  await page.getByRole('tab', { name: 'Браузер' }).click();
}

/** Picks the instance a file without one goes into, and waits for the install. */
async function installInto(instance: RegExp) {
  await page.getByRole('dialog', { name: 'Выберите сборку' }).getByRole('button', { name: instance }).click();
  await toast('Успешно установлено!').waitFor();
}

const results = () => page.getByRole('list', { name: 'Результаты' });
const resultTitles = () => results().getByTestId('hit-title').allInnerTexts();
const contentTab = (name: string) => page.getByRole('tablist', { name: 'Тип контента' }).getByRole('tab', { name });

test('a mod found in the browser installs into the instance the player picks, and its description stays harmless', async () => {
  await open();
  const instance = await fabricInstance(launcher, 'Выживание');
  await show();
  await page.getByRole('tab', { name: 'Браузер' }).click();

  const results = page.getByRole('list', { name: 'Результаты' });
  await results
    .getByRole('button', { name: /Sodium/ })
    .first()
    .waitFor();
  await page.getByRole('searchbox', { name: 'Поиск' }).fill('sod');
  await expect
    .poll(() => bridge.calls.filter((call) => call.command === 'search_modrinth').at(-1)?.args)
    .toMatchObject({
      query: 'sod',
      page: 0,
    });

  await results
    .getByRole('button', { name: /Sodium/ })
    .first()
    .click();
  const view = page.getByRole('dialog', { name: 'Sodium' });
  await view.getByText('Быстрый рендер.').waitFor();
  expect(await view.locator('script, iframe, form, img[onerror]').count()).toBe(0);
  await view.getByText('ловушка').click();
  await view.getByText('вики').click();
  await expect.poll(() => bridge.opened).toEqual([{ kind: 'url', target: 'https://example.org/wiki' }]);
  expect(await page.evaluate(() => (window as { __hostile?: string }).__hostile)).toBeUndefined();
  expect(new URL(page.url()).pathname).toBe('/index.html');

  await view.getByRole('button', { name: 'Загрузить', exact: true }).click();
  await installInto(/Выживание/);
  expect(namesIn(path.join(instance.folder, 'mods'))).toEqual(['sodium-1.0.jar']);
});

test('a resource pack goes into its own folder from a quick install on its tab', async () => {
  await open(() => ({}), {
    catalogue: { modrinth: [...catalogue.modrinth, project('faithful', 'Faithful', { projectType: 'resourcepack' })] },
  });
  const instance = await fabricInstance(launcher, 'Ресурсы');
  await show();
  await page.getByRole('tab', { name: 'Браузер' }).click();
  await contentTab('РП').click();
  await expect
    .poll(() => bridge.calls.filter((call) => call.command === 'search_modrinth').at(-1)?.args.projectType)
    .toBe('resourcepack');
  await page.getByRole('button', { name: 'Установить Faithful' }).click();
  await installInto(/Ресурсы/);
  expect(namesIn(path.join(instance.folder, 'resourcepacks'))).toEqual(['faithful-1.0.jar']);
  expect(existsSync(path.join(instance.folder, 'mods', 'faithful-1.0.jar'))).toBe(false);
});

test('the news page lists pinned items first, shows bodies as text, and reads one in full', async () => {
  await open();
  site.news = [
    { id: 'old', title: 'Старое', body: 'первая строка\nвторая строка', date: '2024-01-01', tag: 'bugfix' },
    { id: 'pin', title: 'Важное', body: '<b>не жирный</b>', date: '2023-01-01', tag: 'странный', pinned: true },
  ];
  await show();
  await page.getByRole('tab', { name: 'Новости' }).click();
  const cards = page.getByRole('list', { name: 'Новости' }).getByRole('button');
  await expect
    .poll(() => cards.allInnerTexts())
    .toEqual([
      expect.stringMatching(/Закреплено[\s\S]*странный[\s\S]*Важное[\s\S]*<b>не жирный<\/b>/),
      expect.stringMatching(/bugfix[\s\S]*Старое/),
    ]);
  // Opened from the keyboard: the reader holds the focus without a frame of its own, and its controls
  // still show theirs.
  await cards.nth(1).focus();
  await page.keyboard.press('Enter');
  const reader = page.getByRole('dialog', { name: 'Старое' });
  expect(await reader.getByTestId('news-body').innerText()).toBe('первая строка\nвторая строка');
  const frame = () => page.evaluate(() => getComputedStyle(document.activeElement!).outlineStyle);
  expect(await reader.evaluate((dialog) => dialog === document.activeElement)).toBe(true);
  expect(await frame()).toBe('none');
  await page.keyboard.press('Tab');
  expect(await frame()).toBe('solid');
});

test('a title without blanks breaks inside its word and ends in an ellipsis', async () => {
  await open();
  await fabricInstance(launcher, 'Fabric_1.20.1_Optimized_Performance_Pack_With_Shaders_And_Extras');
  await show();
  await page
    .getByRole('list', { name: 'Ваши сборки' })
    .getByRole('button', { name: /Fabric_/ })
    .click();
  const title = page.getByTestId('instance-title');
  await title.waitFor();
  const sizes = await title.evaluate((element) => ({
    wide: element.scrollWidth > element.clientWidth,
    cut: element.scrollHeight > element.clientHeight,
  }));
  expect(sizes).toEqual({ wide: false, cut: true });
});

test('the home page shows the status of a remembered server, the last world and the news', async () => {
  const status = { online: true, players: { online: 3, max: 20 }, motd: { clean: ['Добро пожаловать'] } };
  await open((doubles) => ({ server_status: doubles.scenario({ '*': { body: JSON.stringify(status) } }).url('') }));
  site.news = [1, 2, 3, 4].map((n) => ({ id: `n${n}`, title: `Новость ${n}`, body: 'текст', date: `2024-0${n}-01` }));
  const instance = await fabricInstance(launcher, 'Мир');
  await launcher.invoke('update_last_world', { instanceId: instance.id, worldName: 'Остров' });
  await show();

  await addServer(page, 'play.example.org', 'Наш сервер');
  const row = serverRow(page, 'Наш сервер');
  await row.getByText('Добро пожаловать').waitFor();
  await row.getByText('3/20').waitFor();

  await expect.poll(() => page.getByTestId('last-world').textContent()).toBe('Остров');
  await expect.poll(() => page.getByRole('list', { name: 'Последние новости' }).getByRole('button').count()).toBe(3);
  await page.getByRole('list', { name: 'Ваши сборки' }).getByRole('button', { name: /Мир/ }).click();
  await expect.poll(() => page.getByTestId('instance-title').textContent()).toBe('Мир');
});

test('a hostile server message runs no script and leaves the window where it is', async () => {
  const greeting = [
    'Привет<img src="x" onerror="window.__hostile = \'img\'">',
    '<script>window.__hostile = "script"</script>',
    '<a href="javascript:window.__hostile=\'link\'">бонус</a> <a href="https://example.org/rules">правила</a>',
    '<svg onload="window.__hostile = \'svg\'"></svg>',
  ].join('');
  const status = { online: true, players: { online: 1, max: 2 }, motd: { clean: [greeting] } };
  await open((doubles) => ({ server_status: doubles.scenario({ '*': { body: JSON.stringify(status) } }).url('') }));
  await launcher.invoke('add_recent_server', { ip: 'evil.example.org', name: 'Чужой', instanceId: null });
  await show();

  // On the row the greeting is part of the join button, so its links are text there.
  const row = serverRow(page, 'Чужой');
  const motd = row.getByTestId('server-motd');
  await motd.getByText('Привет').waitFor();
  expect(await motd.locator('script, svg, img[onerror], a').count()).toBe(0);
  await row.getByText('правила').click();
  const joining = page.getByRole('dialog', { name: 'Чужой' });
  await joining.getByText('Игроков: 1/2').waitFor();
  expect(bridge.opened).toEqual([]);

  expect(await joining.locator('.markup').locator('script, svg, img[onerror]').count()).toBe(0);
  await joining.getByText('бонус').click();
  await joining.getByRole('link', { name: 'правила' }).click();
  await expect.poll(() => bridge.opened).toEqual([{ kind: 'url', target: 'https://example.org/rules' }]);
  expect(await page.evaluate(() => (window as { __hostile?: string }).__hostile)).toBeUndefined();
  expect(new URL(page.url()).pathname).toBe('/index.html');
});

test('without a network every page says so calmly', async () => {
  await open(async (doubles) => {
    const closed = await doubles.closedOrigin();
    return { modrinth_api: closed, curseforge_api: closed, web_service: closed, server_status: closed };
  });
  await launcher.invoke('add_recent_server', { ip: 'play.example.org', name: 'Наш сервер', instanceId: null });
  await show();
  await page.getByText('Ошибка подключения').waitFor();
  // The popular modpacks' failure is for the log only: the block stays empty. Loaded again, so that the
  // page's log is heard from its start.
  const logged = page.waitForEvent('console', (message) => message.text().includes('[home] popular modpacks'));
  await page.reload();
  await logged;
  expect(await page.getByRole('list', { name: 'Популярные сборки' }).innerText()).toBe('');
  await page.getByRole('tab', { name: 'Новости' }).click();
  await page.getByText('Пока нет новостей').waitFor();
  await page.getByRole('tab', { name: 'Браузер' }).click();
  await expect.poll(() => bridge.calls.some((call) => call.command === 'search_modrinth')).toBe(true);
  await page.getByRole('status', { name: 'Поиск' }).waitFor({ state: 'detached' });
  expect(await page.getByRole('list', { name: 'Результаты' }).getByRole('listitem').count()).toBe(0);
  const failure = page.getByRole('alert').filter({ hasText: 'Поиск не удался' });
  await failure.waitFor();
  // The transport's own words are for the log.
  expect(await failure.innerText()).not.toMatch(/error|connect|127\.0\.0\.1/i);
  const searches = bridge.calls.filter((call) => call.command === 'search_modrinth').length;
  await page.getByRole('button', { name: 'Повторить' }).click();
  await expect.poll(() => bridge.calls.filter((call) => call.command === 'search_modrinth').length).toBe(searches + 1);
});

test('CurseForge asks for a key until the settings hold one, then finds a mod and installs it', async () => {
  await open(() => ({}), {
    catalogue: { curseforge: [curseforgeMod(238222, 'Just Enough Items', 5101, { author: 'mezz' })] },
    curseforgeKey: false,
  });
  const instance = await fabricInstance(launcher, 'Кузница');
  await openBrowser();
  await page.getByRole('button', { name: /^Источник/ }).click();
  await page.getByRole('option', { name: 'CurseForge' }).click();

  const message = page.getByRole('alert').filter({ hasText: 'Для CurseForge нужен API ключ' });
  await message.waitFor();
  expect(await message.getByTestId('key-console').textContent()).toBe('https://console.curseforge.com');
  expect(await message.innerText()).toContain('(будет встроенный ключ). Свой ключ:');
  // The search field wears the theme as every other field does.
  const colours = (element: Element) => {
    const style = getComputedStyle(element);
    return [style.backgroundColor, style.color, style.borderTopColor];
  };
  const plain = await page.evaluate(() => {
    const probe = document.body.appendChild(document.createElement('input'));
    const style = getComputedStyle(probe);
    const seen = [style.backgroundColor, style.color, style.borderTopColor];
    probe.remove();
    return seen;
  });
  expect(await page.getByRole('searchbox', { name: 'Поиск' }).evaluate(colours)).toEqual(plain);
  expect(await launcher.invoke('load_settings')).toMatchObject({ mod_provider: 'curseforge' });

  await changeSettings(launcher, { curseforge_api_key: bench.world.key });
  await page.getByRole('searchbox', { name: 'Поиск' }).fill('mezz');
  await expect.poll(resultTitles).toEqual(['Just Enough Items']);
  await message.waitFor({ state: 'detached' });

  await page.getByRole('button', { name: 'Установить Just Enough Items' }).click();
  await installInto(/Кузница/);
  expect(namesIn(path.join(instance.folder, 'mods'))).toEqual(['just-enough-items-cf.jar']);

  await page.getByRole('searchbox', { name: 'Поиск' }).fill('такого мода нет');
  await page.getByText('Ничего не найдено').waitFor();
});

test('the combined search merges twins, opens a CurseForge-only hit there, and installs a file of either platform', async () => {
  await open(() => ({}), {
    catalogue: {
      modrinth: [project('sodium', 'Sodium')],
      curseforge: [
        curseforgeMod(394468, 'Sodium', 7001),
        curseforgeMod(238222, 'Just Enough Items', 5101, {
          files: [
            {
              id: 5101,
              fileName: 'jei.jar',
              displayName: 'JEI 15.2',
              bytes: jar('jei.jar'),
              dependencies: [
                { modId: 394468, relationType: 3 },
                { modId: 306612, relationType: 3 },
                { modId: 900, relationType: 5 },
              ],
            },
          ],
        }),
      ],
    },
    settings: { hybrid_provider_enabled: true, mod_provider: 'hybrid' },
  });
  const instance = await fabricInstance(launcher, 'Обе');
  await openBrowser();
  await expect.poll(resultTitles).toEqual(['Sodium', 'Just Enough Items']);
  // The home page's popular modpacks are Modrinth's alone; the browser asks both.
  const modSearches = bridge.calls.filter(
    (call) => call.command.startsWith('search_') && call.args.projectType === 'mod',
  );
  expect(modSearches.map((call) => call.command)).toEqual(['search_hybrid']);

  // Found on CurseForge alone: its record and files come from there, and its changelog is CurseForge's.
  await results()
    .getByRole('button', { name: /^Just Enough Items/ })
    .click();
  const jei = page.getByRole('dialog', { name: 'Just Enough Items' });
  await jei.getByRole('tab', { name: 'Версии' }).click();
  const jeiRows = jei.getByRole('list', { name: 'Версии' }).getByRole('listitem');
  await expect.poll(() => jeiRows.allInnerTexts()).toEqual([expect.stringMatching(/^JEI 15\.2\s+CF/)]);
  expect(bridge.calls.some((call) => call.command === 'get_modrinth_project')).toBe(false);
  await jeiRows.getByTitle('Описание версии, зависимости, скачать в папку').click();
  const details = page.getByRole('dialog', { name: 'JEI 15.2' });
  await details.getByText('CurseForge · файл 5101').waitFor();
  await details.getByRole('heading', { name: 'Изменения / описание' }).waitFor();
  expect(await details.locator('.markup').innerText()).toBe('JEI 15.2');
  expect(await details.getByRole('listitem').allInnerTexts()).toEqual(['Sodium (CF 394468)', '306612', '900 (тип 5)']);
  await details.getByRole('button', { name: 'Закрыть' }).last().click();
  await jei.getByRole('button', { name: 'Закрыть' }).last().click();

  // The twin lists the files of both platforms; a CurseForge file goes in from here.
  await results()
    .getByRole('button', { name: /^Sodium/ })
    .click();
  const sodium = page.getByRole('dialog', { name: 'Sodium' });
  await sodium.getByRole('tab', { name: 'Версии' }).click();
  const rows = sodium.getByRole('list', { name: 'Версии' }).getByRole('listitem');
  await expect
    .poll(() => rows.allInnerTexts())
    .toEqual([expect.stringMatching(/^Sodium 1\.0\s+MR/), expect.stringMatching(/^Sodium CF 1\.0\s+CF/)]);
  await rows.nth(1).getByRole('button', { name: 'Скачать' }).click();
  await installInto(/Обе/);
  expect(namesIn(path.join(instance.folder, 'mods'))).toEqual(['sodium-cf.jar']);
});

test('a version tells its changelog and dependencies, and its file saves into a folder the player picks', async ({
  onTestFinished,
}) => {
  const version = {
    id: 'sodium-v2',
    versionNumber: '2.0',
    filename: 'sodium-2.0.jar',
    bytes: jar('sodium-2.0.jar'),
    changelog: '**Быстрее** рендер\n\n- меньше [задержек](https://example.org/notes)',
    dependencies: [
      { project_id: 'fabric-api', dependency_type: 'required' as const },
      { project_id: 'modmenu', dependency_type: 'optional' as const },
    ],
  };
  await open(() => ({}), {
    catalogue: {
      modrinth: [
        project('sodium', 'Sodium', { versions: [version] }),
        project('fabric-api', 'Fabric API'),
        project('modmenu', 'Mod Menu'),
      ],
    },
  });
  await openBrowser();
  await results()
    .getByRole('button', { name: /^Sodium/ })
    .click();
  const view = page.getByRole('dialog', { name: 'Sodium' });
  await view.getByRole('tab', { name: 'Версии' }).click();
  await view.getByTitle('Описание версии, зависимости, скачать в папку').click();

  const details = page.getByRole('dialog', { name: 'Sodium 2.0' });
  await details.getByText('Modrinth · версия sodium-v2').waitFor();
  await details.getByRole('heading', { name: 'Changelog' }).waitFor();
  expect(await details.locator('.markup strong').textContent()).toBe('Быстрее');
  await details.getByRole('link', { name: 'задержек' }).click();
  await expect.poll(() => bridge.opened).toEqual([{ kind: 'url', target: 'https://example.org/notes' }]);
  expect(await details.getByRole('heading', { name: 'Обязательные зависимости' }).isVisible()).toBe(true);
  expect(await details.locator('ul.list-disc').allInnerTexts()).toEqual([
    'Fabric API · fabric-api',
    'Mod Menu · modmenu',
  ]);

  const save = details.getByRole('button', { name: 'Скачать в папку на ПК…' });
  let asked = launcher.dialogs.items.length;
  await save.click();
  launcher.answerDialog((await launcher.nextDialog(asked)).dialog, null);
  await toast('Ошибка: Папка не выбрана').waitFor();

  const chosen = mkdtempSync(path.join(tmpdir(), 'pellisar-saved-'));
  onTestFinished(() => rmSync(chosen, { recursive: true, force: true }));
  asked = launcher.dialogs.items.length;
  await save.click();
  const dialog = await launcher.nextDialog(asked);
  expect(dialog).toMatchObject({ kind: 'folder', title: 'Выберите папку для сохранения файла' });
  launcher.answerDialog(dialog.dialog, backendPath(chosen));
  await toast('Сохранено:').filter({ hasText: 'sodium-2.0.jar' }).waitFor();
  expect(readFileSync(path.join(chosen, 'sodium-2.0.jar'))).toEqual(version.bytes);
  expect(await details.isVisible()).toBe(true);
});

test('a data pack goes into the world the player picks, after the instance', async () => {
  const filename = 'terralith-2.5.zip';
  await open(() => ({}), {
    catalogue: {
      modrinth: [
        project('terralith', 'Terralith', {
          projectType: 'datapack',
          versions: [{ id: 't-1', versionNumber: '2.5', filename, bytes: jar(filename), loaders: ['datapack'] }],
        }),
      ],
    },
  });
  const instance = await fabricInstance(launcher, 'Миры');
  mkdirSync(path.join(instance.folder, 'saves', 'Остров'), { recursive: true });
  mkdirSync(path.join(instance.folder, 'saves', 'Пустошь'), { recursive: true });
  await openBrowser();
  await contentTab('Датапаки').click();
  await expect
    .poll(() => bridge.calls.filter((call) => call.command === 'search_modrinth').at(-1)?.args.projectType)
    .toBe('datapack');
  // A data pack needs a world, so its card offers no quick install.
  expect(await page.getByRole('button', { name: 'Установить Terralith' }).count()).toBe(0);

  await results()
    .getByRole('button', { name: /^Terralith/ })
    .click();
  await page.getByRole('dialog', { name: 'Terralith' }).getByRole('button', { name: 'Загрузить', exact: true }).click();
  await page.getByRole('dialog', { name: 'Выберите сборку' }).getByRole('button', { name: 'Миры' }).click();
  const worlds = page.getByRole('dialog', { name: 'Выберите мир' });
  await worlds.getByText(filename).waitFor();
  await worlds.getByRole('button', { name: 'Остров' }).click();
  await toast('Датапак установлен в мир Остров!').waitFor();
  await worlds.waitFor({ state: 'detached' });
  expect(namesIn(path.join(instance.folder, 'saves', 'Остров', 'datapacks'))).toEqual([filename]);
  expect(namesIn(path.join(instance.folder, 'saves', 'Пустошь'))).toEqual([]);
  expect(namesIn(path.join(instance.folder, 'mods'))).toEqual([]);
});

test('the screenshots open in a viewer that wraps around and closes on Escape', async () => {
  await open(() => ({}), { catalogue: { modrinth: [project('vistas', 'Vistas')] } });
  const shots = ['день', 'ночь', 'закат'].map((name, index) =>
    bench.world.publish(`${index}.png`, png(32 + index, 18, 0x3080c0ff + index * 0x40000000)),
  );
  bench.world.catalogue.modrinth![0]!.gallery = shots;
  await openBrowser();
  await results()
    .getByRole('button', { name: /^Vistas/ })
    .click();
  const view = page.getByRole('dialog', { name: 'Vistas' });
  await view.getByRole('tab', { name: 'Скриншоты' }).click();
  const pictures = view.getByRole('img', { name: /^Скриншот/ });
  await expect.poll(() => pictures.count()).toBe(3);
  await expect
    .poll(() => pictures.evaluateAll((all) => all.every((img) => (img as HTMLImageElement).naturalWidth > 0)))
    .toBe(true);

  await pictures.nth(1).click();
  const viewer = page.getByRole('dialog', { name: 'Просмотр скриншота' });
  const counter = viewer.getByTestId('screenshot-counter');
  const shown = () => viewer.locator('img').getAttribute('src');
  expect(await counter.textContent()).toContain('2 / 3');
  await page.keyboard.press('ArrowRight');
  expect(await counter.textContent()).toContain('3 / 3');
  await page.keyboard.press('ArrowRight');
  expect(await counter.textContent()).toContain('1 / 3');
  expect(await shown()).toBe(shots[0]);
  await page.keyboard.press('ArrowLeft');
  expect(await counter.textContent()).toContain('3 / 3');
  await viewer.getByRole('button', { name: 'Предыдущий' }).click();
  expect(await shown()).toBe(shots[1]);

  await page.keyboard.press('Escape');
  await viewer.waitFor({ state: 'detached' });
  // Escape belonged to the viewer; the project stays open under it until the next one.
  expect(await view.isVisible()).toBe(true);
  await page.keyboard.press('Escape');
  await view.waitFor({ state: 'detached' });
});

test('the filters, the sort and the pager reach the platform as the player set them', async () => {
  const many = Array.from({ length: 45 }, (_, n) => ({ id: `mod-${n}`, title: `Мод ${n}`, versions: [] }));
  await open(() => ({}), { catalogue: { modrinth: many } });
  await openBrowser({ width: 1280, height: 800 });
  const asked = () => bench.world.requests.filter((request) => request.includes('/modrinth/v2/search')).at(-1) ?? '';
  const query = () => new URL(asked().split(' ')[1]!, 'http://platform').searchParams;
  await expect.poll(() => query().get('facets')).toBe('[["project_type:mod"]]');

  await page.getByRole('button', { name: /^Версия/ }).click();
  await page.getByRole('option', { name: '1.20.1', exact: true }).click();
  await page.getByRole('group', { name: 'Категории' }).getByRole('button', { name: 'Magic' }).click();
  await page.getByRole('button', { name: /^Сортировка/ }).click();
  await page.getByRole('option', { name: 'Скачивания' }).click();
  // The platform is asked with all three once the player stops for a moment; on a busy machine a
  // pause between two clicks may send what was chosen so far first.
  await expect
    .poll(() => [query().get('facets'), query().get('index'), query().get('offset')])
    .toEqual(['[["project_type:mod"],["versions:1.20.1"],["categories:magic"]]', 'downloads', '0']);

  const pager = page.getByRole('navigation', { name: 'Страницы' }).first();
  await expect.poll(() => pager.innerText()).toContain('из 3');
  await pager.getByRole('button', { name: 'Следующая страница' }).click();
  await expect.poll(() => query().get('offset')).toBe('20');
  const field = pager.getByRole('textbox', { name: 'Страница' });
  await field.fill('9');
  await field.press('Enter');
  await expect.poll(() => query().get('offset')).toBe('40');
  expect(await field.inputValue()).toBe('3');
  expect(await pager.getByRole('button', { name: 'Следующая страница' }).isDisabled()).toBe(true);
});

test('five hundred results scroll without long frames', async () => {
  const many = Array.from({ length: 500 }, (_, n) => ({
    id: `mod-${n}`,
    title: `Мод номер ${n} с довольно длинным названием для карточки`,
    versions: [],
  }));
  await open(() => ({}), { catalogue: { modrinth: many } });
  await openBrowser({ width: 1600, height: 900 });
  await expect.poll(() => results().getByRole('listitem').count()).toBe(500);
  await expectSmoothScrolling(page);
});

/** A modpack on Modrinth: one mod from the pack's index and one file of its overrides. */
function publishModpack(id: string, title: string): void {
  const world = bench.world;
  const mod = jar(`${id}-inside.jar`);
  const url = world.publish(`${id}-inside.jar`, mod);
  const archive = path.join(bench.folder, `${id}.mrpack`);
  writePack(archive, packIndex(title, [{ path: `mods/${id}-inside.jar`, url, sha1: sha1(mod) }]), {
    'overrides/config/pack.txt': title,
  });
  const filename = `${id}.mrpack`;
  world.catalogue.modrinth!.push({
    id,
    title,
    projectType: 'modpack',
    versions: [{ id: `${id}-v1`, versionNumber: '1.0', filename, bytes: readFileSync(archive) }],
  });
}

/** The folder of the instance a pack install made, found by its name. */
async function installedPack(name: string): Promise<string> {
  const instances = await launcher.invoke<{ id: string; name: string }[]>('get_instances');
  const found = instances.find((instance) => instance.name === name);
  expect(found, `an instance named ${name}`).toBeDefined();
  return localPath(joinBackend(await launcher.invoke<string>('get_data_dir'), 'instances', found!.id));
}

function expectPackFiles(folder: string, id: string, title: string) {
  expect(namesIn(path.join(folder, 'mods'))).toEqual([`${id}-inside.jar`]);
  expect(readFileSync(path.join(folder, 'config', 'pack.txt'), 'utf8')).toBe(title);
}

test('a modpack found in the browser becomes an instance with its files', async () => {
  await open(() => ({}), { catalogue: { modrinth: [] } });
  publishModpack('adventure', 'Приключения');
  await openBrowser();
  await contentTab('Сборки').click();
  await results()
    .getByRole('button', { name: /^Приключения/ })
    .click();
  const view = page.getByRole('dialog', { name: 'Приключения' });
  await view.getByRole('heading', { name: 'Установка сборки' }).waitFor();
  await view.getByRole('button', { name: 'Загрузить сборку' }).click();
  await toast('Сборка успешно установлена!').waitFor();

  expect(bridge.calls.find((call) => call.command === 'install_mrpack_from_url')?.args).toEqual({
    url: bench.world.base + '/files/adventure-v1/adventure.mrpack',
    name: 'Приключения',
    modrinthProjectId: 'adventure',
    modrinthVersionId: 'adventure-v1',
    curseforgeProjectId: null,
    curseforgeFileId: null,
  });
  expectPackFiles(await installedPack('Приключения'), 'adventure', 'Приключения');
});

test('a popular modpack installs from the home page, and the new instance shows there', async () => {
  await open(() => ({}), { catalogue: { modrinth: [] } });
  publishModpack('skyblock', 'Небесный остров');
  await show();
  await page
    .getByRole('list', { name: 'Популярные сборки' })
    .getByRole('button', { name: /Небесный остров/ })
    .click();
  const preview = page.getByRole('dialog', { name: 'Небесный остров' });
  await preview.getByText('Небесный остров for tests').waitFor();
  await preview.getByRole('button', { name: 'Загрузить сборку' }).click();
  await toast('Сборка успешно установлена!').waitFor();
  await preview.waitFor({ state: 'detached' });

  await page
    .getByRole('list', { name: 'Ваши сборки' })
    .getByRole('button', { name: /Небесный остров/ })
    .waitFor();
  expectPackFiles(await installedPack('Небесный остров'), 'skyblock', 'Небесный остров');
  // The page asked Modrinth itself, not through the back end.
  expect(bench.world.requests).toContain('GET /modrinth/v2/search?limit=4&facets=[[%22project_type:modpack%22]]');
  expect(bridge.calls.some((call) => call.command.startsWith('search_'))).toBe(false);
});

test('the custom pack list of the build installs a pack, and an entry without a link cannot be installed', async () => {
  await open(() => ({ custom_packs: { url: bench.world.fileUrl('packs.json') } }), { catalogue: { modrinth: [] } });
  publishModpack('own', 'Свой пак');
  const packUrl = `${bench.world.base}/files/own-v1/own.mrpack`;
  const packs = [
    { id: 'own', title: 'Свой пак', author: 'Мы', description: 'Для своих', url: packUrl },
    { id: 'bare', name: 'Без ссылки' },
  ];
  bench.world.publish('packs.json', Buffer.from(JSON.stringify({ packs })));
  await openBrowser();
  // The browser's own first search is the last one there is; its page comes when first shown.
  const searches = () => bridge.calls.filter((call) => call.command.startsWith('search_')).length;
  await contentTab('Кастомные').waitFor();
  await expect.poll(searches).toBeGreaterThan(0);
  await page.getByRole('status', { name: 'Поиск' }).waitFor({ state: 'detached' });
  const before = searches();
  await contentTab('Кастомные').click();

  const cards = page.getByRole('list', { name: 'Кастомные сборки' }).getByRole('listitem');
  await expect.poll(() => cards.count()).toBe(2);
  expect(await cards.nth(1).getByRole('button', { name: 'Установить' }).isDisabled()).toBe(true);
  expect(await cards.nth(1).innerText()).toContain('от Неизвестен');
  await cards.nth(0).getByRole('button', { name: 'Установить' }).click();
  await toast('Сборка установлена!').waitFor();
  expect(searches()).toBe(before);
  expectPackFiles(await installedPack('Свой пак'), 'own', 'Свой пак');
});

test('only a version with an id opens its details, and a narrow view keeps its install arrow', async () => {
  const version = (id: string, versionNumber: string) => ({
    id,
    versionNumber,
    filename: `sodium-${versionNumber}.jar`,
    bytes: jar(`sodium-${versionNumber}.jar`),
  });
  await open(() => ({}), {
    catalogue: {
      modrinth: [project('sodium', 'Sodium', { versions: [version('sodium-v2', '2.0'), version('', '1.0')] })],
    },
  });
  await openBrowser({ width: 560, height: 600 });
  await results()
    .getByRole('button', { name: /^Sodium/ })
    .click();
  const view = page.getByRole('dialog', { name: 'Sodium' });
  const install = view.getByTitle('Скачать первую подходящую версию (учитываются фильтры на вкладке «Версии»)');
  await expect.poll(() => install.innerText()).toBe('↓');
  await view.getByRole('tab', { name: 'Версии' }).click();
  await view.getByText('Sodium 1.0', { exact: true }).waitFor();
  expect(await view.getByTitle('Описание версии, зависимости, скачать в папку').count()).toBe(1);
});
