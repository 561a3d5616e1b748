// The home, news and content-browser pages against the real back end and the platform doubles.

import { existsSync } from 'node:fs';
import path from 'node:path';
import type { Browser, Page } from 'playwright-core';
import { afterAll, afterEach, beforeAll, expect, test } from 'vitest';
import { Bridge } from '../support/bridge';
import { launchChromium } from '../support/browser';
import type { ModrinthProject } from '../support/doubles/platforms';
import { webSite, type WebSite } from '../support/doubles/webservice';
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

let browser: Browser;
let bench: PlatformBench;
let site: WebSite;
let bridge: Bridge;
let page: Page;
const pageErrors: string[] = [];

beforeAll(async () => {
  browser = await launchChromium();
});
afterAll(async () => {
  await browser.close();
});

type Services = (doubles: PlatformBench['doubles']) => Promise<Record<string, string>> | Record<string, string>;

async function open(services: Services = () => ({})) {
  bench = await platformBench(catalogue);
  site = webSite(bench.doubles.origin);
  const headless = bench.start({ services: { ...site.services(), ...(await services(bench.doubles)) } });
  bridge = await Bridge.start({ headless });
  page = await browser.newPage({ viewport: { width: 800, height: 600 } });
  pageErrors.length = 0;
  page.on('pageerror', (error) => pageErrors.push(error.message));
}

afterEach(async () => {
  await page.close();
  await bridge.close();
  await bench.dispose();
  expect(pageErrors).toEqual([]);
});

const toast = (text: string) => page.getByRole('status').filter({ hasText: text });

test('a mod found in the browser installs into the instance the player picks, and its description stays harmless', async () => {
  await open();
  const instance = await fabricInstance(bridge.headless, 'Выживание');
  await page.goto(bridge.url);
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
  const picker = page.getByRole('dialog', { name: 'Выберите сборку' });
  await picker.getByRole('button', { name: /Выживание/ }).click();
  await toast('Успешно установлено!').waitFor();
  expect(namesIn(path.join(instance.folder, 'mods'))).toEqual(['sodium-1.0.jar']);
});

test('a resource pack goes into its own folder from a quick install on its tab', async () => {
  await open();
  const instance = await fabricInstance(bridge.headless, 'Ресурсы');
  await page.goto(bridge.url);
  await page.getByRole('tab', { name: 'Браузер' }).click();
  await page.getByRole('tab', { name: 'РП' }).click();
  await expect
    .poll(() => bridge.calls.filter((call) => call.command === 'search_modrinth').at(-1)?.args.projectType)
    .toBe('resourcepack');
  await page.getByRole('button', { name: 'Установить Sodium' }).click();
  await page
    .getByRole('dialog', { name: 'Выберите сборку' })
    .getByRole('button', { name: /Ресурсы/ })
    .click();
  await toast('Успешно установлено!').waitFor();
  expect(namesIn(path.join(instance.folder, 'resourcepacks'))).toEqual(['sodium-1.0.jar']);
  expect(existsSync(path.join(instance.folder, 'mods', 'sodium-1.0.jar'))).toBe(false);
});

test('the news page lists pinned items first, shows bodies as text, and reads one in full', async () => {
  await open();
  site.news = [
    { id: 'old', title: 'Старое', body: 'первая строка\nвторая строка', date: '2024-01-01', tag: 'bugfix' },
    { id: 'pin', title: 'Важное', body: '<b>не жирный</b>', date: '2023-01-01', tag: 'странный', pinned: true },
  ];
  await page.goto(bridge.url);
  await page.getByRole('tab', { name: 'Новости' }).click();
  const cards = page.getByRole('list', { name: 'Новости' }).getByRole('button');
  await expect
    .poll(() => cards.allInnerTexts())
    .toEqual([
      expect.stringMatching(/Закреплено[\s\S]*странный[\s\S]*Важное[\s\S]*<b>не жирный<\/b>/),
      expect.stringMatching(/bugfix[\s\S]*Старое/),
    ]);
  await cards.nth(1).click();
  const reader = page.getByRole('dialog', { name: 'Старое' });
  expect(await reader.getByTestId('news-body').innerText()).toBe('первая строка\nвторая строка');
});

test('the home page shows the status of a remembered server, the last world and the news', async () => {
  const status = { online: true, players: { online: 3, max: 20 }, motd: { clean: ['Добро пожаловать'] } };
  await open((doubles) => ({ server_status: doubles.scenario({ '*': { body: JSON.stringify(status) } }).url('') }));
  site.news = [1, 2, 3, 4].map((n) => ({ id: `n${n}`, title: `Новость ${n}`, body: 'текст', date: `2024-0${n}-01` }));
  const instance = await fabricInstance(bridge.headless, 'Мир');
  await bridge.headless.invoke('update_last_world', { instanceId: instance.id, worldName: 'Остров' });
  await page.goto(bridge.url);

  await page.getByRole('button', { name: 'Добавить', exact: true }).click();
  const dialog = page.getByRole('dialog', { name: 'Добавить сервер' });
  await dialog.getByLabel('IP или адрес').fill('play.example.org');
  await dialog.getByLabel('Название (необязательно)').fill('Наш сервер');
  await dialog.getByRole('button', { name: 'Добавить' }).click();
  await toast('Сервер добавлен!').waitFor();
  const row = page.getByRole('list', { name: 'Серверы' }).getByRole('listitem').filter({ hasText: 'Наш сервер' });
  await row.getByText('Добро пожаловать').waitFor();
  await row.getByText('3/20').waitFor();

  await expect.poll(() => page.getByTestId('last-world').textContent()).toBe('Остров');
  await expect.poll(() => page.getByRole('list', { name: 'Последние новости' }).getByRole('button').count()).toBe(3);
  await page.getByRole('list', { name: 'Ваши сборки' }).getByRole('button', { name: /Мир/ }).click();
  await expect.poll(() => page.getByTestId('instance-title').textContent()).toBe('Мир');
});

test('without a network every page says so calmly', async () => {
  await open(async (doubles) => {
    const closed = await doubles.closedOrigin();
    return { modrinth_api: closed, curseforge_api: closed, web_service: closed, server_status: closed };
  });
  await page.goto(bridge.url);
  await page.getByText('Ошибка подключения').waitFor();
  await page.getByText('Сейчас список недоступен.').waitFor();
  await page.getByRole('tab', { name: 'Новости' }).click();
  await page.getByText('Пока нет новостей').waitFor();
  await page.getByRole('tab', { name: 'Браузер' }).click();
  await expect.poll(() => bridge.calls.some((call) => call.command === 'search_modrinth')).toBe(true);
  await page.getByRole('status', { name: 'Поиск' }).waitFor({ state: 'detached' });
  expect(await page.getByRole('list', { name: 'Результаты' }).getByRole('listitem').count()).toBe(0);
});
