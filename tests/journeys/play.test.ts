// From a first start to a running game and back, through the pages and the real back end: the
// doubles serve the game's files, and a stand-in game started by a real JVM prints and waits.

import type { Page } from 'playwright-core';
import { afterAll, beforeAll, expect, test } from 'vitest';
import { gameWorld, type GameWorld } from '../support/doubles/game-files';
import type { Answer, Routes } from '../support/doubles/scenarios';
import { startDoubles, type Doubles } from '../support/doubles/server';
import { startGameSession } from '../support/game';
import { journeyPages } from '../support/journey-pages';
import { standInJar, useTestJava } from '../support/stand-in-game';

// Says hello, floods the console, reports an error, and plays until it is stopped.
const standIn = standInJar(
  'net.minecraft.client.main.Main',
  `
    java.io.PrintStream out = new java.io.PrintStream(System.out, true, "UTF-8");
    out.println("Привет из игры");
    for (int n = 1; n <= 3000; n++) out.println("chunk " + n);
    out.println("[ERROR] a texture is missing");
    Thread.sleep(1100);
    out.println("READY");
    for (;;) Thread.sleep(60000);`,
);

const pages = journeyPages();
let doubles: Doubles;
let page: Page | undefined;

beforeAll(async () => {
  doubles = await startDoubles();
});
afterAll(() => doubles.close());

/** The pages against a launcher whose game services are `routes` of `world`. */
async function open(world: GameWorld, routes: Routes = world.routes): Promise<Page> {
  const session = await startGameSession(doubles, world, routes, { offline: true });
  pages.afterwards(() => session.dispose());
  await useTestJava(session);
  page = await pages.show(session.launcher);
  return page;
}

const toast = (text: string | RegExp) => page!.getByRole('status').filter({ hasText: text });

async function signInOffline(name: string) {
  await page!.getByRole('button', { name: /^Аккаунт/ }).click();
  await page!.getByLabel('Никнейм').fill(name);
  await page!.getByRole('button', { name: 'Добавить пиратку' }).click();
  await page!.getByTestId('account').filter({ hasText: name }).waitFor();
}

async function createInstance(name: string, gameVersion: string) {
  await page!.getByRole('tab', { name: 'Сборки' }).click();
  await page!.getByRole('button', { name: 'Создать' }).first().click();
  const dialog = page!.getByRole('dialog', { name: 'Новая сборка' });
  await dialog.getByLabel('Название').fill(name);
  await dialog.getByRole('button', { name: /^Ядро \(Загрузчик\):/ }).click();
  await dialog.getByRole('option', { name: 'Vanilla' }).click();
  const version = dialog.getByRole('button', { name: /^Версия игры:/ });
  await expect.poll(() => version.textContent()).not.toContain('Загрузка');
  if (!(await version.textContent())?.includes(gameVersion)) {
    await version.click();
    await dialog.getByRole('option', { name: gameVersion, exact: true }).click();
  }
  await dialog.getByRole('button', { name: 'Создать' }).click();
  await expect.poll(() => page!.getByTestId('instance-title').textContent()).toBe(name);
}

/** Notes every state the play button goes through, however briefly it is shown. */
async function watchPlayButton() {
  await page!.evaluate(() => {
    const seen: string[] = [];
    (window as unknown as { playStates: string[] }).playStates = seen;
    const note = () => {
      const button = document.querySelector('main [data-testid="play"]');
      const text = `${button?.getAttribute('data-state')} ${button?.textContent?.trim()}`;
      if (button && seen.at(-1) !== text) seen.push(text);
    };
    new MutationObserver(note).observe(document.body, {
      subtree: true,
      childList: true,
      characterData: true,
      attributes: true,
    });
  });
}
const playStates = () => page!.evaluate(() => (window as unknown as { playStates: string[] }).playStates);
const play = () => page!.locator('main [data-testid="play"]');
const consoleLines = () => page!.getByRole('log').locator('div');

test('a first start leads to a running game whose log and play time show, and which stops', async () => {
  await open(gameWorld({ '1.20.1': standIn }));
  await signInOffline('Strider');
  await createInstance('Выживание', '1.20.1');
  await watchPlayButton();

  await play().click();
  await toast('Подготовка к запуску...').waitFor();
  await page!.getByRole('log').getByText('READY').waitFor();
  await expect.poll(() => play().getAttribute('data-state')).toBe('running');
  expect(await play().textContent()).toContain('СТОП');
  const states = await playStates();
  expect(states.some((state) => /^downloading \d+%$/.test(state))).toBe(true);
  expect(states.at(-1)).toBe('running СТОП');

  // The flood leaves only the last lines, and the error line stands out.
  await expect.poll(() => consoleLines().count()).toBe(101);
  expect(await consoleLines().first().textContent()).toBe('chunk 2902');
  const error = page!.getByRole('log').getByText('[ERROR] a texture is missing');
  expect(await error.evaluate((line) => line.className)).toContain('error');

  const launched = pages.bridge.calls.find((call) => call.command === 'launch_game')!;
  expect(launched.args).toMatchObject({ versionId: '1.20.1', username: 'Strider', accType: 'offline' });

  await play().click();
  await toast('Игра закрыта').waitFor();
  await expect.poll(() => play().getAttribute('data-state')).toBe('idle');
  await expect.poll(() => page!.getByTestId('playtime').textContent()).toMatch(/^\s*[1-9]\d* с\s*$/);
  expect(await pages.bridge.headless.invoke('get_running_instance_ids')).toEqual([]);
});

test('a failed download is told and a second press installs and starts the game', async () => {
  const world = gameWorld({ '1.20.1': standIn });
  // A library: it fails inside the download of the game's files, after that has marked the instance busy.
  const library = [...world.files.keys()].find(
    (route) => route.startsWith('/libraries/') && !world.neverFetched.includes(route),
  )!;
  const good = world.routes[library] as Answer;
  await open(world, { ...world.routes, [library]: [{ status: 404 }, good] });
  await signInOffline('Strider');
  await createInstance('Повтор', '1.20.1');

  await watchPlayButton();
  await play().click();
  await toast(/Ошибка: /).waitFor();
  expect((await playStates()).some((state) => state.startsWith('downloading'))).toBe(true);
  await expect.poll(() => play().getAttribute('data-state')).toBe('idle');
  expect(await play().isEnabled()).toBe(true);

  await play().click();
  await page!.getByRole('log').getByText('READY').waitFor();
  await play().click();
  await toast('Игра закрыта').waitFor();
});

test('a game started from its card shows what it printed once its instance is opened', async () => {
  await open(gameWorld({ '1.20.1': standIn }));
  await signInOffline('Strider');
  await createInstance('Карточка', '1.20.1');
  await page!.getByRole('button', { name: 'К списку сборок' }).click();
  const card = page!.getByTestId('instance-card');
  const ready = pages.bridge.headless.events.items.length;

  await card.getByRole('button', { name: 'Играть: Карточка' }).click();
  // The whole output, to its last line, has come before anyone looks.
  await pages.bridge.headless.events.next(
    (event) => event.event.startsWith('log_') && event.payload === 'READY',
    ready,
  );
  await card.getByRole('button', { name: /^Карточка/ }).click();
  await page!.getByRole('tablist', { name: 'Разделы сборки' }).getByRole('tab', { name: 'Логи' }).click();
  await page!.getByRole('log').getByText('READY').waitFor();
  expect(await consoleLines().count()).toBe(101);

  await play().click();
  await toast('Игра закрыта').waitFor();
});

test('a server chosen on the home page opens its instance in the library and joins it once', async () => {
  await open(gameWorld({ '1.20.1': standIn }));
  await signInOffline('Strider');
  await createInstance('Сервер', '1.20.1');
  await pages.bridge.headless.invoke('add_recent_server', { ip: '127.0.0.1:1', name: 'Дом', instanceId: null });

  await page!.getByRole('tab', { name: 'Главная' }).click();
  await page!.getByRole('list', { name: 'Серверы' }).getByRole('button', { name: /Дом/ }).click();
  await page!
    .getByRole('dialog', { name: 'Дом' })
    .getByRole('button', { name: /Сервер/ })
    .click();

  await expect.poll(() => page!.getByTestId('instance-title').textContent()).toBe('Сервер');
  await page!.getByRole('log').getByText('READY').waitFor();
  const launches = pages.bridge.calls.filter((call) => call.command === 'launch_game');
  expect(launches.map((call) => call.args)).toMatchObject([{ serverIp: '127.0.0.1:1', worldName: null }]);

  await play().click();
  await toast('Игра закрыта').waitFor();
  // The library took the hand-over: showing it again opens the list and starts nothing.
  await page!.getByRole('tab', { name: 'Сборки' }).click();
  await page!.getByTestId('instance-card').waitFor();
  expect(pages.bridge.calls.filter((call) => call.command === 'launch_game')).toHaveLength(1);
});
