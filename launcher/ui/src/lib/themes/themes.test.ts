import { afterEach, expect, test } from 'vitest';
import { paletteFromAccent, parseColor } from './palette';
import { clearThemeVariables, publishThemeColor, setThemeVariables } from './themes';

afterEach(() => {
  clearThemeVariables();
  document.head.innerHTML = '';
});

test.each([
  ['#0006', [0, 0, 0, 0.4]],
  ['#fcf2f2cc', [252, 242, 242, 0.8]],
  ['#0b110b', [11, 17, 11, 1]],
  ['rgba(245,244,246, 0.8)', [245, 244, 246, 0.8]],
  ['rgb(1 2 3)', [1, 2, 3, 1]],
  ['var(--bg)', null],
  ['', null],
])('the colour %j reads as %j', (text, expected) => {
  const read = parseColor(text);
  if (expected === null) expect(read).toBeNull();
  else expect(read?.map((value) => Number(value.toFixed(3)))).toEqual(expected);
});

test("the page's theme colour is its title bar over its background, light themes too", () => {
  const theme = (bg: string, headerBg: string) => {
    setThemeVariables({ ...paletteFromAccent('#7c3aed', false), bg, headerBg });
    publishThemeColor();
    return document.head.querySelector<HTMLMetaElement>('meta[name="theme-color"]')?.content;
  };
  expect(theme('#0b110b', '#0006')).toBe('#070b07');
  expect(theme('#faf0f0', '#fcf2f2cc')).toBe('#fbf1f1');
  expect(document.head.querySelectorAll('meta[name="theme-color"]')).toHaveLength(1);
});
