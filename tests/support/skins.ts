// Skin textures whose parts can be told apart at a glance: the right arm is red with a dark stripe on
// its outer edge, the left arm blue, the right leg navy, the left leg green. A legacy texture (64 by
// 32) has only the right arm and leg, so a correct view shows them on both sides, mirrored.

import { pngOf } from './accounts';

type Box = [x: number, y: number, width: number, height: number, colour: number];

const boxes: Box[] = [
  [0, 0, 32, 16, 0xc69c6dff], // head
  [16, 16, 24, 16, 0x2a9d8fff], // body
  [40, 16, 16, 16, 0xd62828ff], // right arm
  [0, 16, 16, 16, 0x1d3557ff], // right leg
  [32, 48, 16, 16, 0x457b9dff], // left arm
  [16, 48, 16, 16, 0x52b788ff], // left leg
];

function inside([x, y, width, height]: Box, px: number, py: number): boolean {
  return px >= x && px < x + width && py >= y && py < y + height;
}

export function skinTexture(options: { legacy?: boolean } = {}): Buffer {
  const height = options.legacy ? 32 : 64;
  return pngOf(64, height, (x, y) => {
    // Eyes, so the face shows which way the head looks.
    if (y === 12 && (x === 10 || x === 13)) return 0x1b1b1bff;
    // The outer edge of the right arm's front.
    if (x === 44 && y >= 20 && y < 32) return 0x6a040fff;
    return boxes.find((box) => inside(box, x, y))?.[4] ?? 0x00000000;
  });
}

export function capeTexture(): Buffer {
  return pngOf(64, 32, (x, y) => (x < 22 && y < 17 ? 0x7b2cbfff : 0x00000000));
}

export const dataUrl = (bytes: Buffer) => `data:image/png;base64,${bytes.toString('base64')}`;
