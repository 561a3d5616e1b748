// Creating an instance against the loaders' services: the dialog offers the game versions of the
// chosen loader and the loader versions listed for that game version, newest first.

import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import type { Locator } from 'playwright-core';
import { expect, test } from 'vitest';
import { offlineServices } from '../support/bridge';
import { loaderWorld } from '../support/doubles/loaders';
import { startDoubles } from '../support/doubles/server';
import { backendPath, Headless } from '../support/headless';
import { settledDataRoot } from '../support/packs';
import { journeyPages } from '../support/journey-pages';

const pages = journeyPages();

test('the dialog lists what the chosen loader offers, and the loader version goes with its loader', async () => {
  const doubles = await startDoubles();
  const folder = mkdtempSync(path.join(tmpdir(), 'pellisar-services-'));
  pages.afterwards(async () => {
    await doubles.close();
    rmSync(folder, { recursive: true, force: true });
  });
  const { world } = loaderWorld();
  const scenario = doubles.scenario(world.routes);
  const services = path.join(folder, 'services.json');
  writeFileSync(services, JSON.stringify({ ...(await offlineServices()), ...world.services(scenario.base) }));
  const launcher = Headless.start({ env: { PELLISAR_SERVICES: backendPath(services) } });
  const page = await pages.show(launcher);
  await page.getByRole('tab', { name: 'Сборки' }).click();
  await page.getByRole('button', { name: 'Создать' }).first().click();
  const dialog = page.getByRole('dialog', { name: 'Новая сборка' });
  await dialog.getByLabel('Название').fill('Моды');
  const picker = (label: string) => dialog.getByRole('button', { name: new RegExp(`^${label}: `) });
  // A drop-down's own choices: those in the list below its button, once opened.
  const opened = async (label: string) => {
    await picker(label).click();
    return picker(label).locator('xpath=..').getByRole('option');
  };
  const texts = async (options: Locator) => (await options.allTextContents()).map((text) => text.trim());

  await expect.poll(() => picker('Версия ядра').getAttribute('aria-label')).toBe('Версия ядра: 0.15.7');
  expect(await texts(await opened('Версия игры'))).toEqual(['1.20.1']);
  const loaderVersions = await opened('Версия ядра');
  expect(await texts(loaderVersions)).toEqual(['0.15.7', '0.15.6']);
  await loaderVersions.getByText('0.15.6', { exact: true }).click();
  await expect.poll(() => picker('Версия ядра').getAttribute('aria-label')).toBe('Версия ядра: 0.15.6');
  await dialog.getByRole('button', { name: /^Ядро \(Загрузчик\):/ }).click();
  await dialog.getByRole('option', { name: 'Quilt' }).click();
  await expect.poll(() => picker('Версия ядра').getAttribute('aria-label')).toBe('Версия ядра: 0.24.0');
  await dialog.getByRole('button', { name: 'Создать' }).click();

  await expect.poll(() => page.getByTestId('instance-title').textContent()).toBe('Моды');
  expect(await launcher.invoke('get_instances')).toMatchObject([
    { name: 'Моды', game_version: '1.20.1', loader: 'quilt', loader_version: '0.24.0' },
  ]);
  // The list's loader filter is a drop-down of its own.
  await page.getByRole('tab', { name: 'Сборки' }).click();
  const card = page.getByRole('button', { name: /^Моды/ });
  await card.waitFor();
  for (const [loader, cards] of [
    ['Forge', 0],
    ['Quilt', 1],
  ] as const) {
    await page.getByRole('button', { name: /^Ядро: / }).click();
    await page.getByRole('option', { name: loader, exact: true }).click();
    await expect.poll(() => card.count()).toBe(cards);
  }
});

test('a list that cannot be read says so in a line of its own and loads on retry', async () => {
  const folder = mkdtempSync(path.join(tmpdir(), 'pellisar-services-'));
  pages.afterwards(async () => rmSync(folder, { recursive: true, force: true }));
  const services = path.join(folder, 'services.json');
  writeFileSync(services, JSON.stringify(await offlineServices()));
  const launcher = Headless.start({ env: { PELLISAR_SERVICES: backendPath(services) } });
  // A file where the instances folder belongs: the list cannot be made until it goes. The data root
  // comes with the start-up's background work, so the file is laid only once that is done.
  const blocker = path.join(await settledDataRoot(launcher), 'instances');
  rmSync(blocker, { recursive: true, force: true });
  writeFileSync(blocker, '');
  const page = await pages.show(launcher);
  await page.getByRole('tab', { name: 'Сборки' }).click();
  const alert = page.getByRole('alert').filter({ hasText: 'Не удалось загрузить список сборок.' });
  await alert.waitFor();
  // The system's own words are for the log.
  expect(await alert.innerText()).not.toMatch(/error|directory|каталог/i);

  rmSync(blocker);
  await alert.getByRole('button', { name: 'Повторить' }).click();
  await page.getByText('Сборок пока нет').waitFor();
  expect(await alert.count()).toBe(0);
});
