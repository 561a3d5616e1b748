import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import type { Page } from 'playwright-core';
import { afterAll, beforeEach, expect, test } from 'vitest';
import type { Bridge } from '../support/bridge';
import { backendPath, Headless } from '../support/headless';
import { journeyPages } from '../support/journey-pages';
import { openerStandIn, type OpenerStandIn } from '../support/opener';

const pages = journeyPages();
let bridge: Bridge;
let page: Page;
let opener: OpenerStandIn;
const scratch = mkdtempSync(path.join(tmpdir(), 'pellisar-data-folder-'));

afterAll(() => rmSync(scratch, { recursive: true, force: true }));

beforeEach(async () => {
  opener = openerStandIn(scratch);
  page = await pages.show(Headless.start({ env: opener.env }));
  bridge = pages.bridge;
  await page.getByRole('tab', { name: 'Настройки' }).click();
});

const toast = (text: string) => page.getByRole('status').filter({ hasText: text });

test('the settings show the data folder the back end names', async () => {
  const dataDir = await bridge.headless.invoke<string>('get_data_dir');
  await expect.poll(() => page.getByTestId('data-folder').textContent()).toContain(dataDir);
  await expect.poll(() => page.title()).toBe('Pellisar Launcher');

  // At the window's first size nothing sticks out sideways; the settings may scroll down.
  const across = await page.evaluate(() => document.documentElement.scrollWidth - innerWidth);
  expect(across).toBe(0);

  await page.getByRole('button', { name: 'Открыть' }).click();
  // The back end opens its own folder: the window's opener may open nothing outside its scope.
  await expect.poll(() => opener.opened()).toBe(dataDir);
  expect(bridge.opened).toEqual([]);
});

test('a failed command shows its error as a toast, and a good choice moves the data folder', async ({
  onTestFinished,
}) => {
  await page.getByTestId('data-folder').filter({ hasText: path.sep }).waitFor();

  await page.getByRole('button', { name: 'Изменить…' }).click();
  const refused = await bridge.headless.nextDialog();
  expect(refused).toMatchObject({ kind: 'folder', title: 'Каталог данных лаунчера' });
  bridge.headless.answerDialog(refused.dialog, 'relative/games');
  await toast('Ошибка: Нужен абсолютный путь').waitFor();

  const chosen = mkdtempSync(path.join(tmpdir(), 'pellisar-chosen-'));
  onTestFinished(() => rmSync(chosen, { recursive: true, force: true }));
  const asked = bridge.headless.dialogs.items.length;
  await page.getByRole('button', { name: 'Изменить…' }).click();
  const accepted = await bridge.headless.nextDialog(asked);
  bridge.headless.answerDialog(accepted.dialog, backendPath(chosen));
  await toast('Папка данных изменена').waitFor();
  await expect.poll(() => page.getByTestId('data-folder').textContent()).toContain(backendPath(chosen));
});
