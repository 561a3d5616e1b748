// The Content tab of an instance against the real back end and the platform doubles, checking the
// files on disk: disable, update and delete a mod, and drop files onto the window.

import { mkdirSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import type { Page } from 'playwright-core';
import { expect, test } from 'vitest';
import { journeyPages } from '../support/journey-pages';
import { backendPath, Headless } from '../support/headless';
import { expectSmoothScrolling } from '../support/frames';
import {
  fabricInstance,
  fillMods,
  jar,
  modIcon,
  namesIn,
  platformBench,
  type PlatformBench,
} from '../support/platforms';

const pages = journeyPages();
let bench: PlatformBench | undefined;

const sodiumOld = jar('sodium-0.5.jar');
const sodiumNew = jar('sodium-0.6.jar');
const lithium = jar('lithium.jar');

async function openInstance(viewport = { width: 800, height: 600 }) {
  bench = await platformBench({
    modrinth: [
      {
        id: 'AANobbMI',
        title: 'Sodium',
        versions: [
          { id: 'sod-6', versionNumber: '0.6.0', filename: 'sodium-0.6.jar', bytes: sodiumNew },
          { id: 'sod-5', versionNumber: '0.5.3', filename: 'sodium-0.5.jar', bytes: sodiumOld },
        ],
      },
      {
        id: 'gvQqBUqZ',
        title: 'Lithium',
        versions: [{ id: 'lit-1', versionNumber: '0.11', filename: 'lithium.jar', bytes: lithium }],
      },
    ],
  });
  pages.afterwards(() => bench!.dispose());
  const launcher = bench.start();
  const instance = await fabricInstance(launcher, 'Оптимизация');
  for (const versionId of ['sod-5', 'lit-1'])
    await launcher.invoke('install_mod_with_dependencies', {
      instanceId: instance.id,
      versionId,
      gameVersion: '1.20.1',
      loader: 'fabric',
    });
  const page = await pages.show(launcher, viewport);
  await page.getByRole('tablist', { name: 'Разделы' }).getByRole('tab', { name: 'Сборки' }).click();
  await page.getByRole('button', { name: /^Оптимизация/ }).click();
  return { page, instance, mods: path.join(instance.folder, 'mods') };
}

const row = (page: Page, title: string) => page.getByTestId('content-row').filter({ hasText: title });
const toast = (page: Page, text: string) => page.getByRole('status').filter({ hasText: text });

test('a mod is disabled, updated (keeping the old file while the download fails) and deleted', async () => {
  const { page, mods } = await openInstance();
  await row(page, 'Sodium').waitFor();
  expect(namesIn(mods)).toEqual(['lithium.jar', 'sodium-0.5.jar']);

  await row(page, 'Lithium').getByRole('switch').click();
  await expect.poll(() => namesIn(mods)).toEqual(['lithium.jar.disabled', 'sodium-0.5.jar']);
  await page.getByRole('button', { name: 'Отключенные' }).click();
  await expect.poll(() => page.getByTestId('content-row').count()).toBe(1);
  await page.getByRole('button', { name: 'Все', exact: true }).click();

  // The content tab's own check of the mods, not the header's check of the pack.
  const folders = page.getByRole('tablist', { name: 'Папки контента' }).locator('..');
  await folders.getByRole('button', { name: 'Обновления' }).click();
  await toast(page, 'Найдено обновлений: 1').waitFor();
  bench!.world.failFile('sodium-0.6.jar', ['missing']);
  await row(page, 'Sodium').getByRole('button', { name: 'Обновить' }).click();
  await toast(page, 'Ошибка обновления').waitFor();
  expect(namesIn(mods)).toEqual(['lithium.jar.disabled', 'sodium-0.5.jar']);

  await row(page, 'Sodium').getByRole('button', { name: 'Обновить' }).click();
  await toast(page, 'Мод обновлен!').waitFor();
  await expect.poll(() => namesIn(mods)).toEqual(['lithium.jar.disabled', 'sodium-0.6.jar']);
  await expect.poll(() => row(page, 'Sodium').textContent()).toContain('0.6.0');
  expect(await row(page, 'Sodium').getByRole('button', { name: 'Обновить' }).count()).toBe(0);

  await row(page, 'Lithium').getByRole('button', { name: 'Удалить Lithium' }).click();
  await row(page, 'Lithium').getByRole('button', { name: 'Нет' }).click();
  await row(page, 'Lithium').getByRole('button', { name: 'Удалить Lithium' }).click();
  await row(page, 'Lithium').getByRole('button', { name: 'Да' }).click();
  await expect.poll(() => namesIn(mods)).toEqual(['sodium-0.6.jar']);
  await expect.poll(() => page.getByTestId('content-row').count()).toBe(1);
});

test('files dropped on the window land in the folder their kind and the shown tab decide', async () => {
  const { page, instance } = await openInstance();
  await row(page, 'Sodium').waitFor();
  const dropped = path.join(bench!.folder, 'Загрузки');
  mkdirSync(dropped);
  for (const name of ['extra.jar', 'Faithful.zip', 'notes.txt']) writeFileSync(path.join(dropped, name), jar(name));
  await page.getByRole('tab', { name: /Ресурспаки/ }).click();

  const addresses = ['extra.jar', 'Faithful.zip', 'notes.txt']
    .map((name) => new URL(`file://${backendPath(path.join(dropped, name)).replaceAll('\\', '/')}`).href)
    .join('\r\n');
  await page.evaluate((list) => {
    const transfer = new DataTransfer();
    transfer.setData('text/uri-list', list);
    window.dispatchEvent(new DragEvent('dragover', { dataTransfer: transfer, cancelable: true }));
  }, addresses);
  await page.getByTestId('drop-hint').waitFor();
  expect(await page.getByTestId('drop-hint').textContent()).toContain('(Ресурспаки)');
  await page.evaluate((list) => {
    const transfer = new DataTransfer();
    transfer.setData('text/uri-list', list);
    window.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, cancelable: true }));
  }, addresses);
  await toast(page, 'Пропуск: не .jar и не .zip — notes.txt').waitFor();
  await toast(page, 'Добавлено файлов: 2').waitFor();
  await page.getByTestId('drop-hint').waitFor({ state: 'detached' });
  expect(namesIn(path.join(instance.folder, 'mods'))).toEqual(['extra.jar', 'lithium.jar', 'sodium-0.5.jar']);
  expect(namesIn(path.join(instance.folder, 'resourcepacks'))).toEqual(['Faithful.zip']);
  await row(page, 'Faithful').waitFor();
});

test('a list of 500 mods shows to its end and keeps its place when a row far down is switched off', async () => {
  const launcher = Headless.start();
  const instance = await fabricInstance(launcher, 'Оптимизация');
  const mods = path.join(instance.folder, 'mods');
  mkdirSync(mods, { recursive: true });
  for (let n = 0; n < 500; n++) writeFileSync(path.join(mods, `mod-${String(n).padStart(3, '0')}.jar`), `jar ${n}`);
  const page = await pages.show(launcher);
  await page.getByRole('button', { name: /^Оптимизация/ }).click();
  // The rows arrive a batch per frame; a busy machine draws fewer frames a second.
  await expect.poll(() => page.getByTestId('content-row').count(), { timeout: 20_000 }).toBe(500);

  const far = page.getByTestId('content-row').nth(450);
  const name = (await far.getAttribute('data-filename'))!;
  await far.scrollIntoViewIfNeeded();
  const scrolled = () => page.evaluate(() => document.querySelector('main')!.scrollTop);
  const before = await scrolled();
  expect(before).toBeGreaterThan(10_000);
  await far.getByRole('switch').click();
  await page.locator(`[data-filename="${name}.disabled"]`).waitFor();
  expect(await page.getByTestId('content-row').count()).toBe(500);
  expect(Math.abs((await scrolled()) - before)).toBeLessThan(100);
  expect(await page.getByTestId('content-row').nth(450).getAttribute('data-filename')).toBe(`${name}.disabled`);
  expect(namesIn(mods)).toContain(`${name}.disabled`);
});

test('a list of 500 mods with long names, icons and missing icons scrolls without long frames', async () => {
  bench = await platformBench({});
  pages.afterwards(() => bench!.dispose());
  const launcher = bench.start();
  const instance = await fabricInstance(launcher, 'Оптимизация');
  const world = bench.world;
  fillMods(instance.folder, 500, (n) =>
    n % 7 === 1 ? world.fileUrl(`gone-${n}.png`) : world.publish(`icon-${n}.png`, modIcon(n)),
  );
  const page = await pages.show(launcher, { width: 1600, height: 900 });
  await page.getByRole('tablist', { name: 'Разделы' }).getByRole('tab', { name: 'Сборки' }).click();
  await page.getByRole('button', { name: /^Оптимизация/ }).click();
  await expect.poll(() => page.getByTestId('content-row').count(), { timeout: 20_000 }).toBe(500);
  await expectSmoothScrolling(page);
});
