// The pictures of the demo world, drawn in code: project icons, gallery shots and players' skins, each
// seed a picture of its own.

import { pngOf } from '../support/accounts';

type Colour = readonly [number, number, number];

const packed = ([r, g, b]: Colour, alpha = 255): number =>
  ((clamp(r) << 24) | (clamp(g) << 16) | (clamp(b) << 8) | alpha) >>> 0;
const clamp = (value: number): number => Math.max(0, Math.min(255, Math.round(value)));

// A hue from 0 to 360 as a colour of the given lightness and saturation (0 to 1).
function hue(degrees: number, lightness = 0.55, saturation = 0.6): Colour {
  const c = (1 - Math.abs(2 * lightness - 1)) * saturation;
  const h = (((degrees % 360) + 360) % 360) / 60;
  const x = c * (1 - Math.abs((h % 2) - 1));
  const sector: Colour[] = [
    [c, x, 0],
    [x, c, 0],
    [0, c, x],
    [0, x, c],
    [x, 0, c],
    [c, 0, x],
  ];
  const [r, g, b] = sector[Math.floor(h) % 6]!;
  const m = lightness - c / 2;
  return [(r + m) * 255, (g + m) * 255, (b + m) * 255];
}

const mix = (a: Colour, b: Colour, t: number): Colour => [
  a[0] + (b[0] - a[0]) * t,
  a[1] + (b[1] - a[1]) * t,
  a[2] + (b[2] - a[2]) * t,
];

// A rounded tile in the seed's hue with a mirrored block pattern, as a project's icon.
export function iconPng(seed: number, size = 64): Buffer {
  const base = hue(seed * 47);
  const light = hue(seed * 47 + 25, 0.75);
  const dark = hue(seed * 47 - 20, 0.3);
  const cells = 4;
  const pattern = Array.from({ length: cells * cells }, (_, i) => ((seed * 2654435761 + i * 40503) >>> 9) % 3);
  const radius = size / 6;
  const inset = size / 8;
  const cell = (size - 2 * inset) / cells;
  return pngOf(size, size, (x, y) => {
    const dx = Math.max(radius - x, x - (size - 1 - radius), 0);
    const dy = Math.max(radius - y, y - (size - 1 - radius), 0);
    if (dx * dx + dy * dy > radius * radius) return 0;
    const cx = Math.floor((x - inset) / cell);
    const cy = Math.floor((y - inset) / cell);
    if (cx < 0 || cy < 0 || cx >= cells || cy >= cells) return packed(mix(base, dark, y / size / 2));
    const kind = pattern[cy * cells + Math.min(cx, cells - 1 - cx)]!;
    return packed(kind === 0 ? light : kind === 1 ? base : dark);
  });
}

// Sky, rolling hills and blocky ground, as a shot in a project's gallery or a news picture.
export function scenePng(seed: number, width = 480, height = 270): Buffer {
  const sky = hue(200 + seed * 13, 0.7);
  const hill = hue(100 + seed * 29, 0.4);
  const ground = hue(30 + seed * 7, 0.3);
  return pngOf(width, height, (x, y) => {
    const horizon = height * (0.55 + 0.1 * Math.sin((x + seed * 40) / 60));
    if (y < horizon) return packed(mix(sky, [255, 255, 255], 1 - y / horizon));
    if (y < horizon + 30) return packed(mix(hill, ground, (y - horizon) / 30));
    return packed((Math.floor(x / 16) + Math.floor(y / 16)) % 2 ? ground : mix(ground, [0, 0, 0], 0.15));
  });
}

const skinColour: Colour = [224, 172, 138];

// The front of the head, 8x8: two rows of hair, then the face with its eyes on the fourth row.
function facePixel(seed: number, x: number, y: number): number {
  if (y < 2) return packed(hue(seed * 61 + 20, 0.25, 0.5));
  if (y === 3 && (x === 1 || x === 6)) return packed([40, 40, 90]);
  return packed(skinColour);
}

// A 64x64 skin: face, shirt, trousers and shoes in the seed's colours, so that every view of it shows a figure.
export function skinPng(seed: number): Buffer {
  const skin = skinColour;
  const hair = hue(seed * 61 + 20, 0.25, 0.5);
  const shirt = hue(seed * 61 + 180, 0.45);
  const trousers = hue(seed * 61 + 230, 0.3);
  return pngOf(64, 64, (x, y) => {
    if (y < 16) {
      if (x >= 32) return 0; // no hat layer
      if (x >= 8 && x < 16 && y >= 8) return facePixel(seed, x - 8, y - 8);
      return packed(y < 12 ? hair : skin);
    }
    if (y < 32) return packed(x >= 40 && y >= 28 ? skin : x < 16 ? trousers : shirt);
    // The left leg and arm of the newer layout; the rest of the lower half stays clear.
    if (y >= 48 && x >= 16 && x < 32) return packed(y >= 60 ? [40, 40, 40] : trousers);
    if (y >= 48 && x >= 32 && x < 48) return packed(shirt);
    return 0;
  });
}

// The head image an avatar service makes of the skin of the same seed: its face, `size` pixels square.
export function headPng(seed: number, size: number): Buffer {
  const scale = size / 8;
  return pngOf(size, size, (x, y) => facePixel(seed, Math.floor(x / scale), Math.floor(y / scale)));
}
