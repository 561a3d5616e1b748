import type { Browser, Page } from 'playwright-core';
import { afterAll, afterEach, beforeAll, beforeEach, expect, test } from 'vitest';
import { Bridge } from '../support/bridge';
import { launchChromium } from '../support/browser';

let browser: Browser;
let bridge: Bridge;
let page: Page;

beforeAll(async () => {
  browser = await launchChromium();
});
afterAll(async () => {
  await browser.close();
});
beforeEach(async () => {
  bridge = await Bridge.start();
  page = await browser.newPage({ viewport: { width: 800, height: 600 } });
  await page.goto(bridge.url);
});
afterEach(async () => {
  await page.close();
  await bridge.close();
});

const called = (command: string) => bridge.calls.filter((call) => call.command === command).length;

test('moves, minimises, maximises and closes the window through the back end', async () => {
  // The title bar is the window's first header; the pages have headers of their own.
  const header = page.locator('header').first();
  await expect.poll(() => header.textContent()).toContain('Pellisar');
  expect(await header.textContent()).toContain('1.0.9-beta.7');

  // A press on the bar drags; a press on one of its buttons does not.
  await header.getByText('Pellisar').click();
  await expect.poll(() => called('window_drag')).toBe(1);
  await page.getByRole('button', { name: 'Свернуть' }).click();
  await expect.poll(() => called('window_minimize')).toBe(1);
  expect(called('window_drag')).toBe(1);

  await page.getByRole('button', { name: 'Развернуть' }).click();
  await expect.poll(() => called('window_maximize')).toBe(1);

  await page.getByRole('button', { name: 'Закрыть' }).click();
  await expect.poll(() => called('window_close')).toBe(1);
  // Without a window, closing main ends the program.
  expect((await bridge.headless.exited).code).toBe(0);
  expect(called('window_drag')).toBe(1);
});
