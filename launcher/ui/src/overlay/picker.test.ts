import { expect, test, vi } from 'vitest';
import { FakeHost } from '../test/fakeHost';
import { showInBody } from '../test/mount';
import { panelInfo, panelKinds } from './catalogue';
import OverlayPage from './OverlayPage.svelte';

new FakeHost('qv-overlay');

test('the panel picker gives every panel its title and blurb, and marks those on the board', async () => {
  vi.stubGlobal('fetch', () => Promise.reject(new TypeError('Failed to fetch')));
  showInBody(OverlayPage, {});
  document.querySelector<HTMLButtonElement>('button[aria-expanded]')!.click();
  await vi.waitFor(() => expect(document.querySelector('[aria-label="Добавить панель"]')).not.toBeNull());

  const entries = [...document.querySelectorAll<HTMLButtonElement>('[aria-label="Добавить панель"] button.choice')];
  const shown = entries.map((entry) => ({
    text: entry.textContent?.replace(/\s+/g, ' ').trim(),
    disabled: entry.disabled,
  }));
  const onBoard = new Set([
    'game_session',
    'game_stats',
    'clock_date',
    'tips_rotation',
    'overlay_hotkey',
    'launcher_meta',
  ]);
  expect(shown).toEqual(
    panelKinds.map((kind) => {
      const { title, blurb } = panelInfo[kind];
      return onBoard.has(kind)
        ? { text: `${title} уже есть ${blurb}`, disabled: true }
        : { text: `${title} ${blurb}`, disabled: false };
    }),
  );
  vi.unstubAllGlobals();
});
