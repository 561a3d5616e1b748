import type { Page } from 'playwright-core';
import { beforeEach, expect, test } from 'vitest';
import type { Bridge } from '../support/bridge';
import { journeyPages } from '../support/journey-pages';

const pages = journeyPages();
let bridge: Bridge;
let page: Page;

beforeEach(async () => {
  page = await pages.show();
  bridge = pages.bridge;
});

const called = (command: string) => bridge.calls.filter((call) => call.command === command).length;

test('moves, minimises, maximises and closes the window through the back end', async () => {
  // The title bar is the window's first header; the pages have headers of their own.
  const header = page.locator('header').first();
  await expect.poll(() => header.textContent()).toContain('Pellisar');
  expect(await header.textContent()).toContain('1.0.9-beta.7');
  // In the order of the system's own title bars: the page's button, then minimise, maximise, close.
  expect(
    await header.getByRole('button').evaluateAll((buttons) => buttons.map((button) => button.getAttribute('title'))),
  ).toEqual(['Оверлей выключен в настройках', 'Свернуть', 'Развернуть', 'Закрыть']);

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

test('the overlay button says how to switch the overlay on; switched on, it and the hotkey open, hide and show it', async () => {
  await page.getByRole('button', { name: 'Оверлей выключен в настройках' }).click();
  await page.getByText('Включите «Оверлей в игре» в расширенных настройках и сохраните').waitFor();
  expect(bridge.windows.has('qv-overlay')).toBe(false);

  const settings = await bridge.headless.invoke<object>('load_settings');
  await bridge.headless.invoke('save_settings', {
    settings: { ...settings, ingame_overlay_enabled: true, ingame_overlay_hotkey: 'Control+Shift+O' },
  });
  await expect.poll(() => [...bridge.shortcuts]).toEqual(['Control+Shift+O']);

  const overlayShown = () => bridge.windows.get('qv-overlay')?.visible;
  bridge.pressShortcut('Control+Shift+O');
  await expect.poll(overlayShown).toBe(true);
  expect(bridge.windows.get('qv-overlay')?.options).toMatchObject({
    label: 'qv-overlay',
    transparent: true,
    alwaysOnTop: true,
    decorations: false,
    skipTaskbar: true,
  });
  await page.getByRole('button', { name: 'Оверлей в игре' }).click();
  await expect.poll(overlayShown).toBe(false);
  bridge.pressShortcut('Control+Shift+O', 'Released');
  bridge.pressShortcut('Control+Shift+O');
  await expect.poll(overlayShown).toBe(true);
});
