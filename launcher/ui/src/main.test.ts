import { afterEach, beforeEach, expect, test, vi } from 'vitest';
import { FakeHost } from './test/fakeHost';

beforeEach(() => {
  vi.resetModules();
  new FakeHost();
});

afterEach(() => {
  document.body.innerHTML = '';
  window.history.replaceState(null, '', '/');
});

async function start(search: string) {
  document.body.innerHTML = '<div id="app"></div>';
  window.history.replaceState(null, '', `/index.html${search}`);
  await import('./main');
  return document.getElementById('app')!;
}

test.for([
  ['?overlay=1', 'overlay'],
  ['?overlay=0', 'shell'],
  ['?overlay=true', 'shell'],
  ['', 'shell'],
])('%j mounts the %s', async ([search, view]) => {
  const app = await start(search!);
  // The overlay's code comes in on its own.
  await vi.dynamicImportSettled();
  expect(app.querySelector('[role="tablist"]') !== null).toBe(view === 'shell');
  expect(app.querySelector('.overlay-root') !== null).toBe(view === 'overlay');
});

test('suppresses the browser context menu everywhere', async () => {
  const app = await start('');
  const event = new MouseEvent('contextmenu', { bubbles: true, cancelable: true });
  app.dispatchEvent(event);
  expect(event.defaultPrevented).toBe(true);
});

test('stops when there is no #app', async () => {
  window.history.replaceState(null, '', '/index.html');
  await expect(import('./main')).rejects.toThrow('Element #app not found');
});
