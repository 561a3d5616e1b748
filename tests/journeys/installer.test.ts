import { existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import type { Browser } from 'playwright-core';
import { afterAll, beforeAll, expect } from 'vitest';
import { Bridge } from '../support/bridge';
import { launchChromium } from '../support/browser';
import { repositoryRoot } from '../support/headless';
import { linuxPlaces, test } from '../support/installer';
import { writeZip } from '../support/zip';

let browser: Browser;

beforeAll(async () => {
  browser = await launchChromium();
});
afterAll(async () => {
  await browser.close();
});

const dist = path.join(repositoryRoot, 'installer/ui/dist');

test('a user picks a folder, installs and starts the launcher', async ({ machine }) => {
  const archive = path.join(machine.home, 'Загрузки', 'pellisar.zip');
  mkdirSync(path.dirname(archive));
  writeZip(archive, [
    // It marks beside itself the folder it was started in.
    { name: 'pellisar-launcher', data: '#!/bin/sh\npwd > "$(dirname "$0")/started-in.txt"\n' },
    { name: 'ресурсы/значок.png', data: 'png', method: 'store' },
  ]);
  const bridge = await Bridge.start({ dist, headless: machine.start(['--payload', archive]) });
  const page = await browser.newPage({ viewport: { width: 620, height: 440 } });
  const pageErrors: string[] = [];
  page.on('pageerror', (error) => pageErrors.push(error.message));
  await page.goto(bridge.url);

  await expect.poll(() => page.title()).toBe('Pellisar Launcher — Установка');
  await page.getByRole('button', { name: 'Начать установку' }).waitFor();
  // The window's own frame and face, and a title bar of two 32 px buttons that any mouse button drags by.
  const frame = await page
    .locator('#app > div')
    .evaluate((root) => [
      getComputedStyle(root).borderRadius,
      getComputedStyle(root).borderTopColor,
      getComputedStyle(root).boxShadow !== 'none',
    ]);
  expect(frame).toEqual(['12px', 'rgba(255, 255, 255, 0.06)', true]);
  expect(await page.evaluate(() => getComputedStyle(document.body).fontFamily)).toMatch(/^"Segoe UI", system-ui/);
  for (const name of ['Свернуть', 'Закрыть'])
    expect(await page.getByRole('button', { name }).boundingBox(), name).toMatchObject({ width: 32, height: 32 });
  // The bar: 36 px of a near-black green at 95 % over a blur, with a line along its foot.
  const bar = await page.locator('header').evaluate((header) => {
    const style = getComputedStyle(header);
    return [
      header.getBoundingClientRect().height,
      style.backgroundColor,
      style.backdropFilter,
      style.borderBottomWidth,
    ];
  });
  expect(bar).toEqual([36, 'rgba(7, 11, 7, 0.95)', expect.stringMatching(/^blur\(/), '1px']);
  for (const button of ['left', 'middle', 'right'] as const)
    await page.getByText('PELLISAR — УСТАНОВКА').click({ button });
  await expect.poll(() => bridge.calls.filter((call) => call.command === 'drag_window').length).toBe(3);

  // The old screen slides out while the new one comes in: right after the press both are there.
  const leaving = await page.evaluate(async () => {
    const start = Array.from(document.querySelectorAll('button')).find((b) => b.textContent?.includes('Начать'));
    start?.click();
    for (let i = 0; i < 10; i++) await Promise.resolve();
    const screens = Array.from(document.querySelectorAll('.screen'));
    const old = screens.find((screen) => screen.textContent?.includes('Начать установку'));
    return [screens.length, old !== undefined && old.getAnimations().length > 0];
  });
  expect(leaving).toEqual([2, true]);
  const field = page.getByRole('textbox', { name: 'Папка установки' });
  await expect.poll(() => field.inputValue()).toBe(path.join(linuxPlaces(machine.home).data, 'Pellisar Launcher'));

  // A folder whose parent does not exist cannot be chosen.
  await field.fill(path.join(machine.home, 'нет', 'такой'));
  await page.getByText('Недопустимый путь').waitFor();
  await expect.poll(() => page.getByRole('button', { name: 'Установить' }).isDisabled()).toBe(true);
  // Its border is the marker's red, over the launcher's own rule for text fields, focused as it is.
  expect(
    await field.evaluate((input) => [input === document.activeElement, getComputedStyle(input).borderTopColor]),
  ).toEqual([true, await page.getByText('Недопустимый путь').evaluate((marker) => getComputedStyle(marker).color)]);

  const folder = path.join(machine.home, 'Игры');
  mkdirSync(folder);
  await page.getByRole('button', { name: 'Выбрать папку' }).click();
  const dialog = await bridge.headless.nextDialog();
  expect(dialog).toMatchObject({ kind: 'folder', title: 'Выберите папку для установки' });
  bridge.headless.answerDialog(dialog.dialog, folder);
  await expect.poll(() => field.inputValue()).toBe(folder);
  await page.getByText('Свободно на диске').waitFor();
  await expect.poll(() => page.getByText('Недопустимый путь').count()).toBe(0);

  await page.getByRole('button', { name: 'Установить' }).click();
  // The run pulses its row of five dots one after the other.
  const dots = await page.waitForFunction(() => {
    const found = Array.from(document.querySelectorAll('.pulse-dots > span'));
    return (
      found.length > 0 &&
      found.map((dot) => [getComputedStyle(dot).animationName, getComputedStyle(dot).animationDelay])
    );
  });
  expect(await dots.jsonValue()).toEqual([0, 160, 320, 480, 640].map((delay) => ['pulse-dot', `${delay / 1000}s`]));
  await page.getByRole('heading', { name: 'Установка завершена!' }).waitFor();
  // Six sparks fly out of the finish icon along six angles, once.
  const sparks = await page
    .locator('.spark')
    .evaluateAll((found) =>
      found.map((spark) => [
        getComputedStyle(spark).getPropertyValue('--angle'),
        getComputedStyle(spark).animationIterationCount,
      ]),
    );
  expect(sparks).toEqual([30, 90, 150, 210, 270, 330].map((angle) => [`${angle}deg`, '1']));
  // Behind every screen, a radial glow from the top and a shimmer band passing every 3.5 s.
  expect(await page.locator('.glow').evaluate((glow) => getComputedStyle(glow).backgroundImage)).toMatch(
    /^radial-gradient/,
  );
  expect(await page.locator('.shimmer').evaluate((band) => getComputedStyle(band).animationDuration)).toBe('3.5s');
  await page.getByText(folder, { exact: true }).waitFor();
  expect(readFileSync(path.join(folder, 'ресурсы', 'значок.png'), 'utf8')).toBe('png');

  await page.getByRole('button', { name: 'Готово' }).click();
  // "Готово" starts the launcher and ends the installer.
  expect((await bridge.headless.exited).code).toBe(0);
  const mark = path.join(folder, 'started-in.txt');
  // It runs in the installer's own working folder, not in the install folder.
  await expect
    .poll(() => existsSync(mark) && readFileSync(mark, 'utf8'), { timeout: 20_000 })
    .toBe(process.cwd() + '\n');
  expect(pageErrors).toEqual([]);
  await page.close();
  await bridge.close();
});

test('an install that fails shows its error, and the uninstall screens take the launcher off', async ({ machine }) => {
  const payload = path.join(machine.home, 'payload');
  mkdirSync(payload);
  writeFileSync(path.join(payload, 'readme.txt'), 'no launcher here');
  const failing = await Bridge.start({ dist, headless: machine.start(['--payload', payload]) });
  const page = await browser.newPage({ viewport: { width: 620, height: 440 } });
  await page.goto(failing.url);
  await page.getByRole('button', { name: 'Начать установку' }).click();
  await page.getByRole('textbox', { name: 'Папка установки' }).fill(path.join(machine.home, 'Pellisar Launcher'));
  await page.getByText('Свободно на диске').waitFor();
  await page.getByRole('button', { name: 'Установить' }).click();
  await page.getByRole('heading', { name: 'Ошибка установки' }).waitFor();
  await expect.poll(() => page.getByRole('alert').textContent()).toContain('Ярлык: ');
  await failing.close();

  // An error quoting a path of 2,600 characters stays inside the window, and scrolls to its reason.
  const deep = path.join(machine.home, ...Array.from({ length: 13 }, (_, i) => `${i}`.padEnd(199, 'x')));
  mkdirSync(deep, { recursive: true });
  const long = await Bridge.start({ dist, headless: machine.start(['--payload', payload]) });
  await page.goto(long.url);
  await page.getByRole('button', { name: 'Начать установку' }).click();
  await page.getByRole('textbox', { name: 'Папка установки' }).fill(path.join(deep, 'Pellisar Launcher'));
  await page.getByText('Свободно на диске').waitFor();
  await page.getByRole('button', { name: 'Установить' }).click();
  await page.getByRole('heading', { name: 'Ошибка установки' }).waitFor();
  const text = page.getByRole('alert').locator('p');
  await expect.poll(() => text.textContent()).toMatch(/Ярлык: .{2600,}/s);
  const box = await text.evaluate((shown) => {
    shown.scrollTop = shown.scrollHeight;
    const { top, bottom, left, right } = shown.getBoundingClientRect();
    return {
      inside: top >= 36 && bottom <= innerHeight && left >= 0 && right <= innerWidth,
      scrolls: shown.scrollHeight > shown.clientHeight && shown.scrollTop > 0,
      wide: shown.scrollWidth > shown.clientWidth,
    };
  });
  expect(box).toEqual({ inside: true, scrolls: true, wide: false });
  if (process.env.PELLISAR_SHOTS)
    await page.screenshot({ path: path.join(process.env.PELLISAR_SHOTS, 'long-error.png') });
  await long.close();

  writeFileSync(path.join(payload, 'pellisar-launcher'), '#!/bin/sh\n');
  const folder = path.join(machine.home, 'Pellisar Launcher');
  const install = machine.start(['--payload', payload]);
  await install.invoke('run_install', { installPath: folder });
  await install.events.next((e) => e.event === 'install-progress' && (e.payload as { percent: number }).percent >= 100);

  const removing = await Bridge.start({ dist, headless: machine.start(['--uninstall']) });
  await page.goto(removing.url);
  await page.getByRole('heading', { name: 'Удалить Pellisar?' }).waitFor();
  await expect.poll(() => page.getByText('PELLISAR — УДАЛЕНИЕ').count()).toBe(1);
  await page.getByRole('button', { name: 'Удалить', exact: true }).click();
  // The trash can turns while the uninstall goes on, once every 1.8 s.
  const turning = await page.waitForFunction(() => {
    const can = document.querySelector('.lucide-trash-2');
    return can && [getComputedStyle(can).animationDuration, getComputedStyle(can).animationIterationCount];
  });
  expect(await turning.jsonValue()).toEqual(['1.8s', 'infinite']);
  await page.getByRole('heading', { name: 'Удаление завершено' }).waitFor();
  expect(existsSync(path.join(folder, 'pellisar-launcher'))).toBe(false);
  expect(existsSync(linuxPlaces(machine.home).uninstallEntry)).toBe(false);
  await page.close();
  await removing.close();
});
