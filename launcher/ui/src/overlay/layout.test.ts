import { beforeEach, describe, expect, test } from 'vitest';
import { FakeHost } from '../test/fakeHost';
import { OverlayBoard } from './board.svelte';
import { messageLine } from './chatFeed.svelte';
import { backdropGradient, loadLayout, parseLayout } from './layout';
import { normalizeRect, overlayUrl } from './placement';

const host = new FakeHost('qv-overlay');
const kinds = (text: string | null, chat = false) => parseLayout(text, chat).widgets.map((widget) => widget.kind);
const defaults = ['game_session', 'game_stats', 'clock_date', 'tips_rotation', 'overlay_hotkey'];

describe('a stored layout', () => {
  test.each([
    ['missing', null],
    ['not JSON', '{"widgets": [oops'],
    ['not an object', '"text"'],
    ['without widgets', '{"backdropStrength": 0.5}'],
    ['with an empty list', '{"widgets": []}'],
    ['with only unknown kinds', '{"widgets": [{"id": "a", "kind": "weather"}, "clock_date", null]}'],
  ])('%s gives the six defaults', (_, text) => {
    expect(kinds(text)).toEqual([...defaults, 'launcher_meta']);
    expect(kinds(text, true)).toEqual([...defaults, 'chat_feed']);
    expect(parseLayout(text, false).backdropStrength).toBe(0.34);
  });

  test('keeps its known panels in order and drops the rest', () => {
    const text = JSON.stringify({
      backdropStrength: 0.8,
      widgets: [
        { id: 'a', kind: 'seed_idea' },
        { id: 'b', kind: 'weather' },
        { id: 7, kind: 'clock_date' },
        { id: 'c', kind: 'game_stats', extra: true },
      ],
    });
    expect(parseLayout(text, false)).toEqual({
      backdropStrength: 0.8,
      widgets: [
        { id: 'a', kind: 'seed_idea' },
        { id: 'c', kind: 'game_stats' },
      ],
    });
  });

  test.each([[1.5], [-0.1], ['0.5'], [null]])('takes the default dimming for %j', (strength) => {
    const text = JSON.stringify({ backdropStrength: strength, widgets: [{ id: 'a', kind: 'seed_idea' }] });
    expect(parseLayout(text, false).backdropStrength).toBe(0.34);
  });

  test('gives every default panel an id of its own', () => {
    const ids = parseLayout(null, false).widgets.map((widget) => widget.id);
    expect(new Set(ids).size).toBe(6);
  });
});

describe('the board', () => {
  beforeEach(() => localStorage.clear());

  test('stores each change, and a reloaded page reads it back', () => {
    const board = new OverlayBoard({ place: async () => {} });
    board.add('seed_idea');
    board.add('seed_idea');
    board.remove(board.layout.widgets[0]!.id);
    board.setBackdrop(72);
    const stored = loadLayout(false);
    expect(stored.widgets.map((widget) => widget.kind)).toEqual([...defaults.slice(1), 'launcher_meta', 'seed_idea']);
    expect(stored.backdropStrength).toBe(0.72);

    board.pickerOpen = true;
    board.chatTabEnabled = true;
    board.reset();
    expect(board.pickerOpen).toBe(false);
    expect(loadLayout(false).widgets.map((widget) => widget.kind)).toEqual([...defaults, 'chat_feed']);
  });

  test('takes the chat panel into the defaults once the settings say the chat is on', async () => {
    const board = new OverlayBoard({ place: async () => {} });
    expect(board.layout.widgets.at(-1)?.kind).toBe('launcher_meta');
    const loading = board.loadSettings();
    host.resolve('load_settings', { show_friends_chat_tab: true, pellisar_api_base_url: 'http://127.0.0.1:9/' });
    await loading;
    expect(board.layout.widgets.at(-1)?.kind).toBe('chat_feed');
    expect(board.apiBase).toBe('http://127.0.0.1:9');
  });
});

test('the board moves its window only when the game has moved, and tries again after a failed move', async () => {
  const placed: object[] = [];
  let refuse = true;
  const board = new OverlayBoard({
    place: async (rect) => {
      placed.push(rect);
      if (refuse) throw new Error('window `qv-overlay` not found');
    },
  });
  const refresh = async (rect: object) => {
    const refreshing = board.refreshFrame();
    await host.answerNext('get_overlay_target_rect', rect);
    await host.answerNext('get_game_overlay_stats', null, false);
    await host.answerNext('is_game_session_running', true);
    await refreshing;
  };
  const game = { x: 5, y: 6, width: 800, height: 600, source: 'game' };
  await refresh(game);
  refuse = false;
  await refresh(game);
  await refresh(game);
  await refresh({ ...game, x: 50 });
  expect(placed).toEqual([
    { x: 5, y: 6, width: 800, height: 600 },
    { x: 5, y: 6, width: 800, height: 600 },
    { x: 50, y: 6, width: 800, height: 600 },
  ]);
  expect([board.rectSource, board.stats, board.running]).toEqual(['game', null, true]);
});

test.each([
  [
    { x: 10.7, y: -5.2, width: 1920.9, height: 1080 },
    { x: 10, y: -5, width: 1920, height: 1080 },
  ],
  [
    { x: 3, y: 4, width: 200, height: 100 },
    { x: 3, y: 4, width: 320, height: 240 },
  ],
  [
    { width: 0, height: Number.NaN },
    { x: 0, y: 0, width: 1280, height: 720 },
  ],
  [{}, { x: 0, y: 0, width: 1280, height: 720 }],
])('the rectangle %j is placed as %j', (rect, placed) => {
  expect(normalizeRect(rect)).toEqual(placed);
});

test('the overlay opens this page with overlay=1, its other keys kept and without a fragment', () => {
  expect(overlayUrl('pellisar://localhost/index.html?tab=2&overlay=0#top')).toBe(
    'pellisar://localhost/index.html?tab=2&overlay=1',
  );
});

test('the dimming darkens with its strength', () => {
  expect(backdropGradient(0)).toBe(
    'linear-gradient(165deg, rgba(14, 20, 32, 0.12) 0%, rgba(6, 10, 18, 0.18) 45%, rgba(4, 8, 14, 0.22) 100%)',
  );
  expect(backdropGradient(1)).toContain('rgba(4, 8, 14, 0.64) 100%');
});

test.each([
  [{ kind: 'call_invite', content: { text: 'hello' } }, '📞 Звонок'],
  [{ content: { text: '  привет  ' } }, 'привет'],
  [{ kind: 'image', content: { text: ' ' } }, '(image)'],
  [{ content: null }, '(text)'],
])('a chat message %j shows as %s', (message, line) => {
  expect(messageLine(message)).toBe(line);
});
