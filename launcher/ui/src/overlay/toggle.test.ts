import { expect, test, vi } from 'vitest';
import { FakeHost } from '../test/fakeHost';
import { registerOverlayHotkey } from './hotkey';
import { toggleIngameOverlay } from './ingameOverlayToggle';

const host = new FakeHost();
const toasts: string[] = [];
window.addEventListener('qv_toast', (event) => toasts.push(String((event as CustomEvent).detail)));

const answer = (command: string, value: unknown, ok = true) => host.answerNext(command, value, ok);

const commandsOf = (from: number) => host.posted.slice(from).map((call) => call.command);

test('the first toggle creates the overlay over the game, the next hide and show it again', async () => {
  const game = { x: 150, y: 60, width: 200, height: 900, source: 'game' };

  let toggling = toggleIngameOverlay();
  await answer('get_overlay_target_rect', game);
  await answer('plugin:window|get_all_windows', ['main']);
  await answer('plugin:webview|create_webview_window', null);
  host.event('pellisar://window-created', { label: 'qv-overlay' });
  await toggling;
  const options = host.last('plugin:webview|create_webview_window').args.options;
  // The game's own pixels, whatever the scale of this window or of the game's monitor: the same as the
  // later toggles give.
  expect(options).toMatchObject({
    label: 'qv-overlay',
    size: { Physical: { width: 320, height: 900 } },
    position: { Physical: { x: 150, y: 60 } },
  });
  expect(options).not.toHaveProperty('width');
  expect(commandsOf(0)).not.toContain('plugin:window|scale_factor');
  expect(options).toMatchObject({ transparent: true, alwaysOnTop: true });
  expect(options).toMatchObject({ decorations: false, skipTaskbar: true, resizable: false, focus: true });
  expect(String((options as { url: string }).url)).toMatch(/[?&]overlay=1$/);

  let from = host.posted.length;
  toggling = toggleIngameOverlay();
  await answer('get_overlay_target_rect', game);
  await answer('plugin:window|get_all_windows', ['main', 'qv-overlay']);
  await answer('plugin:window|is_visible', true);
  await answer('plugin:window|hide', null);
  await toggling;
  expect(commandsOf(from)).not.toContain('plugin:window|show');

  from = host.posted.length;
  toggling = toggleIngameOverlay();
  await answer('get_overlay_target_rect', game);
  await answer('plugin:window|get_all_windows', ['main', 'qv-overlay']);
  await answer('plugin:window|is_visible', false);
  await answer('get_overlay_target_rect', { ...game, x: 400 });
  await answer('plugin:window|set_size', null);
  await answer('plugin:window|set_position', null);
  await answer('plugin:window|show', null);
  await answer('plugin:window|set_focus', null);
  await toggling;
  expect(host.last('plugin:window|set_position').args).toEqual({
    label: 'qv-overlay',
    value: { Physical: { x: 400, y: 60 } },
  });
  expect(host.last('plugin:window|set_size').args).toEqual({
    label: 'qv-overlay',
    value: { Physical: { width: 320, height: 900 } },
  });
});

test('an overlay that cannot say whether it shows is closed and made anew; a failed creation is told', async () => {
  toasts.length = 0;
  const toggling = toggleIngameOverlay();
  await answer('get_overlay_target_rect', 'no game', false);
  await answer('plugin:window|get_all_windows', ['main', 'qv-overlay']);
  await answer('plugin:window|is_visible', 'gone', false);
  await answer('plugin:window|close', null);
  await answer('plugin:webview|create_webview_window', null);
  host.event('pellisar://window-error', { label: 'qv-overlay', error: 'no display' });
  await toggling;
  expect(host.last('plugin:webview|create_webview_window').args.options).toMatchObject({
    size: { Physical: { width: 1280, height: 720 } },
  });
  await vi.waitFor(() => expect(toasts).toEqual(['Оверлей: no display']));
});

test('a new hotkey replaces the one registered before, and switching the overlay off lets it go', async () => {
  let registering = registerOverlayHotkey(true, '  ');
  await answer('plugin:global-shortcut|register', null);
  await registering;
  expect(host.last('plugin:global-shortcut|register').args).toEqual({ shortcuts: ['Alt+Backquote'] });

  registering = registerOverlayHotkey(true, 'Control+Shift+O');
  await answer('plugin:global-shortcut|unregister', null);
  await answer('plugin:global-shortcut|register', null);
  await registering;
  expect(host.last('plugin:global-shortcut|unregister').args).toEqual({ shortcuts: ['Alt+Backquote'] });

  // A press toggles the overlay; a release does nothing.
  const calls = host.posted.length;
  host.send({ kind: 'shortcut', shortcut: 'Control+Shift+O', state: 'Released' });
  host.send({ kind: 'shortcut', shortcut: 'Control+Shift+O', state: 'Pressed' });
  await answer('get_overlay_target_rect', null, false);
  expect(commandsOf(calls)).toEqual(['get_overlay_target_rect']);

  registering = registerOverlayHotkey(false, 'Control+Shift+O');
  await answer('plugin:global-shortcut|unregister', null);
  await registering;
  expect(host.posted.filter((call) => call.command === 'plugin:global-shortcut|register')).toHaveLength(2);
});

test('registrations that overlap, as a settings save and its reload do, never grab the hotkey twice', async () => {
  toasts.length = 0;
  const from = host.posted.length;
  const first = registerOverlayHotkey(true, 'Alt+Backquote');
  const second = registerOverlayHotkey(true, 'Alt+Backquote');
  await answer('plugin:global-shortcut|register', null);
  await answer('plugin:global-shortcut|unregister', null);
  await answer('plugin:global-shortcut|register', null);
  await Promise.all([first, second]);
  expect(commandsOf(from)).toEqual([
    'plugin:global-shortcut|register',
    'plugin:global-shortcut|unregister',
    'plugin:global-shortcut|register',
  ]);
  expect(toasts).toEqual([]);
});
