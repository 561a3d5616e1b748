import { expect, test } from 'vitest';
import { faceRegions } from './skinHead';

test.each([
  [
    64,
    64,
    [
      { x: 8, y: 8, width: 8, height: 8 },
      { x: 40, y: 8, width: 8, height: 8 },
    ],
  ],
  [64, 32, [{ x: 8, y: 8, width: 8, height: 8 }]],
  [
    128,
    128,
    [
      { x: 16, y: 16, width: 16, height: 16 },
      { x: 80, y: 16, width: 16, height: 16 },
    ],
  ],
])('a %dx%d texture shows its face from %j', (width, height, regions) => {
  expect(faceRegions(width, height)).toEqual(regions);
});
