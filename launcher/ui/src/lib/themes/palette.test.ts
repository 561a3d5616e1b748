import { describe, expect, test } from 'vitest';
import { dominantColorOfPixels, paletteFromAccent } from './palette';

describe('paletteFromAccent', () => {
  test.each([
    [
      '#7c3aed',
      false,
      {
        bg: '#0e0c12',
        accentLight: '#ac8de2',
        card: '#211b2db3',
        textSecondary: '#9b92aa',
        inputBg: '#110f15',
        headerBg: 'rgba(6,4,10, 0.5)',
        border: 'rgba(124,58,237, 0.15)',
        accentRgb: '124,58,237',
        text: '#ffffff',
      },
    ],
    [
      '#7c3aed',
      true,
      {
        bg: '#f5f4f6',
        accentLight: '#9870db',
        card: '#efeef1e6',
        text: '#1d1a23',
        textSecondary: '#686076',
        inputBg: '#eae9ec',
        headerBg: 'rgba(245,244,246, 0.8)',
      },
    ],
    ['#808080', false, { bg: '#0f0f0f', card: '#242424b3' }],
  ])('%s (light: %s)', (accent, isLight, expected) => {
    expect(paletteFromAccent(accent, isLight)).toMatchObject({ accent, ...expected });
  });
});

describe('dominantColorOfPixels', () => {
  const image = (...pixels: number[][]) => pixels.flatMap((pixel) => [...pixel, 255]);

  test.each([
    ['all black', image([0, 0, 0], [0, 0, 0]), { dominant: '#9ca3af', isLight: false }],
    ['all white', image([255, 255, 255]), { dominant: '#6b7280', isLight: true }],
    // The saturated red wins over the dull green, whatever their share of the picture.
    ['most saturated family', image([90, 110, 90], [90, 110, 90], [200, 20, 20]), { isLight: false }],
  ])('%s', (_, pixels, expected) => {
    expect(dominantColorOfPixels(pixels)).toMatchObject(expected);
  });

  test('takes the hue of the most saturated family', () => {
    const { dominant } = dominantColorOfPixels(image([90, 110, 90], [90, 110, 90], [200, 20, 20]));
    const [r = 0, g = 0, b = 0] = [1, 3, 5].map((at) => parseInt(dominant.slice(at, at + 2), 16));
    expect(r).toBeGreaterThan(g + 100);
    expect(g).toBe(b);
  });
});
