// The offer of a newer launcher, in the shell's banner and on the settings page, against the real back
// end and the web service's double. A failed update leaves the launcher running and the offer usable.

import type { Browser } from 'playwright-core';
import { afterAll, afterEach, beforeAll, expect, test } from 'vitest';
import { Bridge } from '../support/bridge';
import { launchChromium } from '../support/browser';
import { backendSystem } from '../support/headless';
import { webBench, type WebBench } from '../support/web';

let browser: Browser;
let bench: WebBench | undefined;
let bridge: Bridge | undefined;
const pageErrors: string[] = [];

beforeAll(async () => {
  browser = await launchChromium();
});
afterAll(async () => {
  await browser.close();
});
afterEach(async () => {
  // The page first, so that it never sees its host go away.
  await Promise.all(browser.contexts().map((context) => context.close()));
  await bridge?.close();
  await bench?.dispose();
  bridge = bench = undefined;
  expect(pageErrors).toEqual([]);
});

test('the banner and the settings offer a newer build, and a failed download leaves both usable', async () => {
  bench = await webBench();
  const release = bench.site.release('pellisar-2.0.exe', Buffer.from('new build'));
  const wrong = 'ab'.repeat(32);
  bench.site.manifest = {
    version: '2.0.0',
    changelog: 'Новые темы\nБыстрее запуск',
    platforms: { [backendSystem()]: { ...release, sha256: wrong } },
  };
  bridge = await Bridge.start({ headless: bench.start() });
  const page = await browser.newPage({ viewport: { width: 800, height: 600 } });
  page.on('pageerror', (error) => pageErrors.push(error.message));
  await page.goto(bridge.url);

  const banner = page.getByRole('region', { name: 'Обновление лаунчера' });
  await banner.getByText('Доступно обновление v2.0.0').waitFor();
  await banner.getByRole('button', { name: 'Обновить' }).click();
  await page
    .getByRole('status')
    .filter({ hasText: `Ошибка: SHA-256 mismatch: expected ${wrong}` })
    .waitFor();
  await banner.getByRole('button', { name: 'Обновить', disabled: false }).waitFor();

  await page.getByRole('tab', { name: 'Настройки' }).click();
  await page.getByRole('button', { name: 'Проверить' }).click();
  await page.getByTestId('update-status').filter({ hasText: 'Доступна v2.0.0 (текущая: v1.0.9-beta.7)' }).waitFor();
  await page.getByText('Быстрее запуск').waitFor();

  // The build is withdrawn: the settings say so, but the banner keeps what it was told.
  bench.site.manifest = { version: '1.0.9-beta.7', platforms: {} };
  await page.getByRole('button', { name: 'Проверить' }).click();
  await page.getByRole('status').filter({ hasText: 'Вы используете последнюю версию!' }).waitFor();
  await page.getByTestId('update-status').filter({ hasText: 'Проверьте наличие обновлений' }).waitFor();
  expect(await page.getByText('Быстрее запуск').count()).toBe(0);
  await banner.getByRole('button', { name: 'Скрыть' }).click();
  await banner.waitFor({ state: 'detached' });
});
