import { beforeEach, describe, expect, test, vi } from 'vitest';
import { FakeHost } from '../test/fakeHost';

// The connection belongs to the module, so each test takes a fresh copy of it.
let bridge: typeof import('./bridge');
let host: FakeHost;

beforeEach(async () => {
  vi.resetModules();
  host = new FakeHost();
  bridge = await import('./bridge');
});

describe('invoke', () => {
  test('posts one message per call and routes each reply to its own call', async () => {
    const first = bridge.invoke('list_data_subdir_entries', { relPath: 'instances' });
    const second = bridge.invoke('get_data_dir');
    expect(host.posted).toEqual([
      { kind: 'invoke', id: 1, command: 'list_data_subdir_entries', args: { relPath: 'instances' } },
      { kind: 'invoke', id: 2, command: 'get_data_dir', args: {} },
    ]);
    host.resolve('get_data_dir', '/data');
    host.resolve('list_data_subdir_entries', []);
    expect(await second).toBe('/data');
    expect(await first).toEqual([]);
  });

  test.for([
    ['an error text', 'Нужен абсолютный путь', 'Нужен абсолютный путь'],
    ['a value that is not text', { code: 5 }, '{"code":5}'],
  ])('rejects with %s as a plain string', async ([, error, text]) => {
    const call = bridge.invoke('apply_data_root_override', { path: 'x' });
    host.reject('apply_data_root_override', error);
    await expect(call).rejects.toBe(text);
  });

  test('rejects, without throwing, when the page runs outside the launcher', async () => {
    vi.resetModules();
    delete window.__PELLISAR_IPC__;
    const isolated = await import('./bridge');
    await expect(isolated.invoke('get_data_dir')).rejects.toThrow('нет связи с приложением');
  });

  test('ignores a reply nobody waits for and a line that is not JSON', async () => {
    const call = bridge.invoke('runtime_os');
    host.send({ kind: 'reply', id: 99, ok: true, value: 'stray' });
    host.receive?.('not json');
    host.resolve('runtime_os', 'linux');
    expect(await call).toBe('linux');
  });
});

describe('events', () => {
  test('reach the listeners of their name until they stop listening', async () => {
    const heard: unknown[] = [];
    const stop = await bridge.listen('download_progress', (event) => heard.push(event.payload));
    const other = await bridge.listen('settings_updated', () => heard.push('settings'));
    host.event('download_progress', { task_name: 'a', downloaded: 1, total: 2 });
    stop();
    host.event('download_progress', { task_name: 'b', downloaded: 2, total: 2 });
    host.event('settings_updated');
    other();
    expect(heard).toEqual([{ task_name: 'a', downloaded: 1, total: 2 }, 'settings']);
  });

  test('a handler added twice is removed one registration at a time, and a failing one stops no other', async () => {
    const heard: string[] = [];
    const handler = () => heard.push('twice');
    const stopFirst = await bridge.listen('profiles_updated', handler);
    await bridge.listen('profiles_updated', handler);
    await bridge.listen('profiles_updated', () => {
      throw new Error('listener fault');
    });
    await bridge.listen('profiles_updated', () => heard.push('after'));
    const consoleError = vi.spyOn(console, 'error').mockImplementation(() => {});
    stopFirst();
    host.event('profiles_updated');
    expect(heard).toEqual(['twice', 'after']);
    expect(consoleError).toHaveBeenCalledOnce();
  });

  test('emit goes through the host, which sends it to every window', async () => {
    const sent = bridge.emit('profiles_updated');
    expect(host.last('plugin:event|emit').args).toEqual({ event: 'profiles_updated', payload: null });
    host.resolve('plugin:event|emit', null);
    await sent;
  });
});

test('local files are addressed below the host asset base, as one encoded component', () => {
  expect(bridge.convertFileSrc('C:\\Фоны\\sky 1.png')).toBe(
    'http://asset.localhost/C%3A%5C%D0%A4%D0%BE%D0%BD%D1%8B%5Csky%201.png',
  );
  expect(bridge.convertFileSrc('/home/u/a#b.png')).toBe('http://asset.localhost/%2Fhome%2Fu%2Fa%23b.png');
});

describe('global shortcuts', () => {
  test('send a single shortcut as a list of one and carry its presses to the handler', async () => {
    const shortcuts = await import('./shortcuts').then((module) => module.loadGlobalShortcut());
    const states: string[] = [];
    const registered = shortcuts.register('Alt+Backquote', (event) => states.push(`${event.shortcut} ${event.state}`));
    expect(host.last('plugin:global-shortcut|register').args).toEqual({ shortcuts: ['Alt+Backquote'] });
    host.resolve('plugin:global-shortcut|register', null);
    await registered;

    host.send({ kind: 'shortcut', shortcut: 'Alt+Backquote', state: 'Pressed' });
    host.send({ kind: 'shortcut', shortcut: 'Ctrl+K', state: 'Pressed' });
    host.send({ kind: 'shortcut', shortcut: 'Alt+Backquote', state: 'Released' });
    const unregistered = shortcuts.unregister('Alt+Backquote');
    host.resolve('plugin:global-shortcut|unregister', null);
    await unregistered;
    host.send({ kind: 'shortcut', shortcut: 'Alt+Backquote', state: 'Pressed' });

    expect(states).toEqual(['Alt+Backquote Pressed', 'Alt+Backquote Released']);
  });
});

describe('windows', () => {
  test('a refused creation is reported as the window error notice', async () => {
    const { WebviewWindow } = await import('./window');
    const overlay = new WebviewWindow('qv-overlay', { url: 'index.html?overlay=1', transparent: true });
    const notices: unknown[] = [];
    await overlay.once('error', (notice) => notices.push(notice));
    expect(host.last('plugin:webview|create_webview_window').args).toEqual({
      label: 'qv-overlay',
      options: { label: 'qv-overlay', url: 'index.html?overlay=1', transparent: true },
    });
    host.reject('plugin:webview|create_webview_window', 'a window with that label exists');
    await vi.waitFor(() =>
      expect(notices).toEqual([{ label: 'qv-overlay', error: 'a window with that label exists' }]),
    );
  });

  test('notices of other windows pass by, and a notice is heard once', async () => {
    const { WebviewWindow } = await import('./window');
    const created: string[] = [];
    await new WebviewWindow('velk-ms-oauth').once('created', (notice) => created.push(notice.label));
    host.event('pellisar://window-created', { label: 'qv-overlay' });
    host.event('pellisar://window-created', { label: 'velk-ms-oauth' });
    host.event('pellisar://window-created', { label: 'velk-ms-oauth' });
    expect(created).toEqual(['velk-ms-oauth']);
  });

  test('look-up by label and the actions name their window', async () => {
    const { WebviewWindow, PhysicalSize } = await import('./window');
    const lookup = WebviewWindow.getByLabel('qv-overlay');
    host.resolve('plugin:window|get_all_windows', ['main', 'qv-overlay']);
    const overlay = await lookup;
    expect(overlay?.label).toBe('qv-overlay');

    const resized = overlay!.setSize(new PhysicalSize(640, 360));
    expect(host.last('plugin:window|set_size').args).toEqual({
      label: 'qv-overlay',
      value: { Physical: { width: 640, height: 360 } },
    });
    host.resolve('plugin:window|set_size', null);
    await resized;

    const missing = WebviewWindow.getByLabel('velk-ms-oauth');
    host.resolve('plugin:window|get_all_windows', ['main']);
    expect(await missing).toBeNull();
  });
});
