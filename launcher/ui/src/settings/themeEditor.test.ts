import { expect, test } from 'vitest';
import { paletteFromAccent } from '../lib/themes/palette';
import type { CustomTheme } from '../lib/themes/themes';
import { pickerValue, ThemeDraft } from './themeEditor.svelte';

const stored: CustomTheme = {
  id: 'custom-1',
  name: 'Ночь',
  isLight: false,
  colors: { ...paletteFromAccent('#3366cc', false), card: '#123456cc', text: '#eeeeee' },
};

test('a stored theme opens with its hand-set colours, and loses them only to a new accent or mode', () => {
  const draft = new ThemeDraft(stored);
  expect(draft.palette).toEqual(stored.colors);
  draft.setMode(false);
  expect(draft.palette).toEqual(stored.colors);

  draft.setMode(true);
  expect(draft.palette).toEqual(paletteFromAccent('#3366cc', true));

  const again = new ThemeDraft(stored);
  again.typeAccent('#3366');
  expect(again.palette.card).not.toBe('#123456cc');
});

test('with the advanced section open, the accent changes alone and only when complete', () => {
  const draft = new ThemeDraft(stored);
  draft.advanced = true;
  draft.typeAccent('#ff00');
  expect(draft.accent).toBe('#ff00');
  expect(draft.palette.accent).toBe('#3366cc');
  draft.typeAccent('#ff0000');
  expect(draft.palette).toEqual({ ...stored.colors, accent: '#ff0000', accentRgb: '255,0,0' });
  draft.typeAccent('#ff00001');
  expect(draft.accent).toBe('#ff0000');
});

test('saving needs a name, keeps an edited id and gives a new one its creation time', () => {
  const fresh = new ThemeDraft(null);
  expect(fresh.finished()).toBeNull();
  fresh.name = '  Своя ';
  expect(fresh.finished(42)).toMatchObject({ id: 'custom-42', name: 'Своя', isLight: false });
  expect(new ThemeDraft(stored).finished(42)?.id).toBe('custom-1');
});

test.each([
  ['#a1b2c3', '#a1b2c3'],
  ['#abc', '#aabbcc'],
  ['#223022b3', '#223022'],
  ['rgba(1,2,3, 0.5)', '#888888'],
])('a colour picker starts %s at %s', (value, expected) => {
  expect(pickerValue(value)).toBe(expected);
});
