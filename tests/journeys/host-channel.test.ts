// The host channel as a page sees it, spoken raw from inside Chromium: what every later journey
// stands on, and what the window host gives its pages too.

import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import type { Browser, Page } from 'playwright-core';
import { afterAll, afterEach, beforeAll, beforeEach, expect, test } from 'vitest';
import { Bridge } from '../support/bridge';
import { launchChromium } from '../support/browser';
import { backendPath } from '../support/headless';

interface Message {
  kind: string;
  id?: number;
  ok?: boolean;
  value?: unknown;
  error?: unknown;
  event?: string;
  payload?: unknown;
}

interface ChannelWindow {
  __PELLISAR_IPC__: {
    post(text: string): void;
    receive: ((text: string) => void) | null;
    assetBase: string;
    label: string;
  };
  heard: Message[];
}

let browser: Browser;
let bridge: Bridge;
let main: Page;
let overlay: Page;

beforeAll(async () => {
  browser = await launchChromium();
});
afterAll(async () => {
  await browser.close();
});

/**
 * Opens a page and records every message the host sends it, beside the page's own handling. The
 * shell takes the channel as it mounts; the overlay view never calls the back end, so it never does.
 */
async function open(url: string, view: 'shell' | 'overlay'): Promise<Page> {
  const page = await browser.newPage();
  await page.goto(url);
  if (view === 'shell')
    await page.waitForFunction(() => (window as unknown as ChannelWindow).__PELLISAR_IPC__.receive !== null);
  await page.evaluate(() => {
    const channel = window as unknown as ChannelWindow;
    const own = channel.__PELLISAR_IPC__.receive;
    channel.heard = [];
    channel.__PELLISAR_IPC__.receive = (text) => {
      channel.heard.push(JSON.parse(text) as Message);
      own?.(text);
    };
  });
  return page;
}

beforeEach(async () => {
  bridge = await Bridge.start();
  main = await open(bridge.url, 'shell');
  overlay = await open(`${bridge.url}?overlay=1`, 'overlay');
});
afterEach(async () => {
  await main?.close();
  await overlay?.close();
  await bridge.close();
});

function post(page: Page, message: object): Promise<void> {
  return page.evaluate(
    (text) => (window as unknown as ChannelWindow).__PELLISAR_IPC__.post(text),
    JSON.stringify(message),
  );
}

function heard(page: Page, matches: (message: Message) => boolean): Promise<Message[]> {
  return page.evaluate(() => (window as unknown as ChannelWindow).heard).then((all) => all.filter(matches));
}

/** Sends an invoke with an id the page's own client never uses, and resolves with its reply. */
async function invoke(page: Page, id: number, command: string, args: object = {}): Promise<Message> {
  await post(page, { kind: 'invoke', id, command, args });
  await expect.poll(() => heard(page, (m) => m.kind === 'reply' && m.id === id)).toHaveLength(1);
  return (await heard(page, (m) => m.kind === 'reply' && m.id === id))[0]!;
}

test('names each window and answers its invokes, values and errors alike', async () => {
  expect(await main.evaluate(() => (window as unknown as ChannelWindow).__PELLISAR_IPC__.label)).toBe('main');
  expect(await overlay.evaluate(() => (window as unknown as ChannelWindow).__PELLISAR_IPC__.label)).toBe('qv-overlay');

  const dataDir = await bridge.headless.invoke<string>('get_data_dir');
  expect(await invoke(main, 9001, 'get_data_dir')).toEqual({ kind: 'reply', id: 9001, ok: true, value: dataDir });
  expect(await invoke(overlay, 9002, 'apply_data_root_override', { path: 'relative' })).toEqual({
    kind: 'reply',
    id: 9002,
    ok: false,
    error: 'Нужен абсолютный путь',
  });
  expect(await invoke(main, 9003, 'plugin:nowhere|nothing')).toMatchObject({
    ok: false,
    error: 'Command plugin:nowhere|nothing not found',
  });
  // A reply goes to the window that asked, not to the others.
  expect(await heard(overlay, (m) => m.id === 9001)).toEqual([]);
});

test("carries the back end's events and the ones pages send to every window", async () => {
  const settings = await bridge.headless.invoke('load_settings');
  await invoke(main, 9010, 'save_settings', { settings });
  await invoke(overlay, 9011, 'plugin:event|emit', { event: 'profiles_updated', payload: null });
  for (const page of [main, overlay]) {
    await expect
      .poll(() => heard(page, (m) => m.kind === 'event').then((events) => events.map((m) => m.event)))
      .toEqual(expect.arrayContaining(['settings_updated', 'profiles_updated']));
  }
});

test('creates windows by label and tells every page', async () => {
  const options = { url: 'index.html?overlay=1', transparent: true, visible: false };
  expect(
    await invoke(main, 9020, 'plugin:webview|create_webview_window', { label: 'velk-ms-oauth', options }),
  ).toMatchObject({
    ok: true,
  });
  await expect
    .poll(() => heard(overlay, (m) => m.event === 'pellisar://window-created'))
    .toEqual([{ kind: 'event', event: 'pellisar://window-created', payload: { label: 'velk-ms-oauth' } }]);
  expect(await invoke(main, 9021, 'plugin:window|is_visible', { label: 'velk-ms-oauth' })).toMatchObject({
    value: false,
  });
  await invoke(main, 9022, 'plugin:window|show', { label: 'velk-ms-oauth' });
  expect(await invoke(main, 9023, 'plugin:window|is_visible', { label: 'velk-ms-oauth' })).toMatchObject({
    value: true,
  });
  expect(
    await invoke(main, 9024, 'plugin:webview|create_webview_window', { label: 'velk-ms-oauth', options }),
  ).toMatchObject({
    ok: false,
  });
  expect(await invoke(main, 9025, 'plugin:window|get_all_windows')).toMatchObject({ value: ['main', 'velk-ms-oauth'] });
});

test('serves local files below the asset base', async ({ onTestFinished }) => {
  const folder = mkdtempSync(path.join(tmpdir(), 'pellisar-asset-'));
  onTestFinished(() => rmSync(folder, { recursive: true, force: true }));
  const picture = path.join(folder, 'фон #1.svg');
  writeFileSync(picture, '<svg xmlns="http://www.w3.org/2000/svg"/>');
  const fetched = await main.evaluate(async (file) => {
    const channel = (window as unknown as ChannelWindow).__PELLISAR_IPC__;
    const response = await fetch(channel.assetBase + encodeURIComponent(file));
    return { status: response.status, type: response.headers.get('content-type'), body: await response.text() };
  }, backendPath(picture));
  expect(fetched).toEqual({ status: 200, type: 'image/svg+xml', body: '<svg xmlns="http://www.w3.org/2000/svg"/>' });
});
