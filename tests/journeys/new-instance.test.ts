// Creating an instance against the loaders' services: the dialog offers the game versions of the
// chosen loader and the loader versions listed for that game version, newest first.

import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { expect, test } from 'vitest';
import { offlineServices } from '../support/bridge';
import { loaderWorld } from '../support/doubles/loaders';
import { startDoubles } from '../support/doubles/server';
import { backendPath, Headless } from '../support/headless';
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
  // The choices a drop-down offers, read with it open and closed again.
  const choices = async (label: string) => {
    await picker(label).click();
    const shown = await dialog.getByRole('option').allTextContents();
    await picker(label).click();
    // A closed list fades out before it leaves; the next one read must not find it still there.
    await dialog.getByRole('listbox').waitFor({ state: 'detached' });
    return shown.map((text) => text.trim());
  };

  await expect.poll(() => picker('Версия ядра').getAttribute('aria-label')).toBe('Версия ядра: 0.15.7');
  expect(await choices('Версия игры')).toEqual(['1.20.1']);
  expect(await choices('Версия ядра')).toEqual(['0.15.7', '0.15.6']);
  await picker('Версия ядра').click();
  await dialog.getByRole('option', { name: '0.15.6', exact: true }).click();
  await dialog.getByRole('button', { name: 'Quilt' }).click();
  await expect.poll(() => picker('Версия ядра').getAttribute('aria-label')).toBe('Версия ядра: 0.24.0');
  await dialog.getByRole('button', { name: 'Создать' }).click();

  await expect.poll(() => page.getByTestId('instance-title').textContent()).toBe('Моды');
  expect(await launcher.invoke('get_instances')).toMatchObject([
    { name: 'Моды', game_version: '1.20.1', loader: 'quilt', loader_version: '0.24.0' },
  ]);
});
