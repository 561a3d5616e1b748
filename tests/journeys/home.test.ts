// The home page leads into the game: a server added there is joined through the library's start
// sequence, and afterwards the home page tells which instance played on it and which world was last.

import { mkdirSync } from 'node:fs';
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, expect, test } from 'vitest';
import { gameWorld } from '../support/doubles/game-files';
import { startDoubles, type Doubles } from '../support/doubles/server';
import { dataFile, startGameSession } from '../support/game';
import type { Headless } from '../support/headless';
import { addServer, serverRow } from '../support/home';
import { journeyPages } from '../support/journey-pages';
import { standInJar, useTestJava } from '../support/stand-in-game';

// Says which server or world it was asked for, then plays until it is stopped.
const standIn = standInJar(
  'net.minecraft.client.main.Main',
  `
    java.io.PrintStream out = new java.io.PrintStream(System.out, true, "UTF-8");
    out.println("ARGS " + String.join(" ", args));
    out.println("READY");
    for (;;) Thread.sleep(60000);`,
);

const status = { online: true, players: { online: 7, max: 50 }, motd: { clean: ['Добро пожаловать'] } };

const pages = journeyPages();
let doubles: Doubles;
let page: Page;

beforeAll(async () => {
  doubles = await startDoubles();
});
afterAll(() => doubles.close());

/** A launcher with a signed-in player and one instance, whose world `world` exists already. */
async function open(world: string): Promise<{ launcher: Headless; instanceId: string }> {
  const game = gameWorld({ '1.20.1': standIn });
  const statusService = doubles.scenario({ '*': { body: JSON.stringify(status) } }).url('');
  const session = await startGameSession(doubles, game, game.routes, {
    offline: true,
    services: { server_status: statusService },
  });
  pages.afterwards(() => session.dispose());
  await useTestJava(session);
  const { launcher } = session;
  const account = await launcher.invoke<{ id: string }>('login_offline', { username: 'Strider' });
  await launcher.invoke('save_profiles', { profiles: { accounts: [account], active_account_id: account.id } });
  const instanceId = await launcher.invoke<string>('create_instance', {
    name: 'Выживание',
    gameVersion: '1.20.1',
    loader: 'vanilla',
    loaderVersion: '',
  });
  mkdirSync(dataFile(session, 'instances', instanceId, 'saves', world), { recursive: true });

  page = await pages.show(launcher);
  return { launcher, instanceId };
}

const toast = (text: string) => page.getByRole('status').filter({ hasText: text });
const play = () => page.locator('main [data-testid="play"]');

/** Waits for the game the library started, checks what it was asked for, and stops it. */
async function playedAndStopped(expected: Record<string, unknown>) {
  await expect.poll(() => page.getByTestId('instance-title').textContent()).toBe('Выживание');
  await page.getByRole('log').getByText('READY').waitFor();
  expect(pages.bridge.calls.findLast((call) => call.command === 'launch_game')?.args).toMatchObject(expected);
  const from = pages.bridge.headless.events.items.length;
  await play().click();
  await pages.bridge.headless.nextEvent('exit_', from);
  // An earlier game's toast may still show beside this one.
  await toast('Игра закрыта').first().waitFor();
}

test('a server added on the home page is joined from there, and the home page then tells who played where', async () => {
  const { instanceId } = await open('Остров');

  await addServer(page, 'play.example.org', 'Наш сервер');
  await serverRow(page, 'Наш сервер').getByText('7/50').waitFor();

  await serverRow(page, 'Наш сервер')
    .getByRole('button', { name: /Наш сервер/ })
    .click();
  const joining = page.getByRole('dialog', { name: 'Наш сервер' });
  await joining.getByText('Игроков: 7/50').waitFor();
  await joining.getByRole('button', { name: /Выживание/ }).click();
  await playedAndStopped({ instanceId, serverIp: 'play.example.org', worldName: null });

  // A world entered from the instance becomes the home page's last world.
  await page.getByRole('tab', { name: 'Миры' }).click();
  await page.getByTitle('Войти в мир «Остров»').click();
  await playedAndStopped({ instanceId, serverIp: '', worldName: 'Остров' });

  await page.getByRole('tab', { name: 'Главная' }).click();
  const row = serverRow(page, 'Наш сервер');
  await row.getByText('Сборка: Выживание').waitFor();
  await expect.poll(() => page.getByTestId('last-world').textContent()).toBe('Остров');

  // Both lead straight back into the game: the world here, the server from its own button.
  const lastWorld = page.locator('section').filter({ has: page.getByRole('heading', { name: 'Последний мир' }) });
  await lastWorld.getByRole('button', { name: 'Играть' }).click();
  await playedAndStopped({ instanceId, worldName: 'Остров' });
  await page.getByRole('tab', { name: 'Главная' }).click();
  await serverRow(page, 'Наш сервер').getByRole('button', { name: 'Играть' }).click();
  await playedAndStopped({ instanceId, serverIp: 'play.example.org' });
});
