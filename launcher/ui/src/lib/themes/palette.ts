// Colour arithmetic for themes: a whole palette from one accent, and the accent of a picture.

export interface ThemePalette {
  bg: string;
  accent: string;
  accentLight: string;
  card: string;
  text: string;
  textSecondary: string;
  accentRgb: string;
  inputBg: string;
  headerBg: string;
  border: string;
}

/** Each palette field and the custom property of the root element it sets. */
export const paletteProperties: Record<keyof ThemePalette, string> = {
  bg: '--bg',
  accent: '--accent',
  accentLight: '--accent-light',
  card: '--card',
  text: '--text',
  textSecondary: '--text-secondary',
  accentRgb: '--accent-rgb',
  inputBg: '--input-bg',
  headerBg: '--header-bg',
  border: '--border',
};

export type Channels = [number, number, number];

export function hexToChannels(hex: string): Channels {
  const digits = hex.replace(/^#/, '');
  return [0, 2, 4].map((at) => parseInt(digits.slice(at, at + 2), 16) || 0) as Channels;
}

/** H in degrees 0..360, S and L in 0..1. */
export function channelsToHsl([red, green, blue]: Channels): Channels {
  const [r, g, b] = [red / 255, green / 255, blue / 255];
  const max = Math.max(r, g, b);
  const min = Math.min(r, g, b);
  const lightness = (max + min) / 2;
  if (max === min) return [0, 0, lightness];
  const d = max - min;
  const saturation = lightness > 0.5 ? d / (2 - max - min) : d / (max + min);
  let hue: number;
  if (max === r) hue = (g - b) / d + (g < b ? 6 : 0);
  else if (max === g) hue = (b - r) / d + 2;
  else hue = (r - g) / d + 4;
  return [hue * 60, saturation, lightness];
}

export function hslToChannels(hue: number, saturation: number, lightness: number): Channels {
  const h = ((hue % 360) + 360) % 360;
  const chroma = (1 - Math.abs(2 * lightness - 1)) * saturation;
  const x = chroma * (1 - Math.abs(((h / 60) % 2) - 1));
  const m = lightness - chroma / 2;
  const sextants: Channels[] = [
    [chroma, x, 0],
    [x, chroma, 0],
    [0, chroma, x],
    [0, x, chroma],
    [x, 0, chroma],
    [chroma, 0, x],
  ];
  const [r, g, b] = sextants[Math.min(5, Math.floor(h / 60))] ?? [0, 0, 0];
  const channel = (value: number) => Math.min(255, Math.max(0, Math.floor((value + m) * 255 + 0.5)));
  return [channel(r), channel(g), channel(b)];
}

export function channelsToHex(channels: Channels): string {
  return '#' + channels.map((value) => value.toString(16).padStart(2, '0')).join('');
}

/** A colour as the themes write it (#rgb, #rgba, #rrggbb, #rrggbbaa, rgb() or rgba()), alpha in 0..1. */
export function parseColor(text: string): [number, number, number, number] | null {
  const value = text.trim();
  const hex = /^#([0-9a-f]{3,4}|[0-9a-f]{6}|[0-9a-f]{8})$/i.exec(value)?.[1];
  if (hex) {
    const digits = hex.length <= 4 ? [...hex].map((digit) => digit + digit).join('') : hex;
    const [r, g, b, a = 255] = (digits.match(/../g) ?? []).map((pair) => parseInt(pair, 16));
    return [r!, g!, b!, a / 255];
  }
  const functional = /^rgba?\(\s*([\d.]+)[\s,]+([\d.]+)[\s,]+([\d.]+)(?:[\s,/]+([\d.]+))?\s*\)$/i.exec(value);
  if (!functional) return null;
  const [, r, g, b, a] = functional;
  return [Number(r), Number(g), Number(b), a === undefined ? 1 : Number(a)];
}

/** `top`, at `opacity` times its own alpha, laid over the opaque `under`. */
export function blendOver(under: Channels, top: [number, number, number, number], opacity = 1): Channels {
  const alpha = top[3] * opacity;
  return under.map((channel, index) => Math.round(top[index]! * alpha + channel * (1 - alpha))) as Channels;
}

const hsl = (h: number, s: number, l: number) => channelsToHex(hslToChannels(h, s, l));

export function paletteFromAccent(accent: string, isLight: boolean): ThemePalette {
  const channels = hexToChannels(accent);
  const [h, s] = channelsToHsl(channels);
  const shared = {
    accent,
    accentRgb: channels.join(','),
    border: `rgba(${channels.join(',')}, 0.15)`,
  };
  if (isLight) {
    const bg = hsl(h, Math.min(0.15 * s, 0.08), 0.96);
    return {
      ...shared,
      bg,
      card: hsl(h, Math.min(0.2 * s, 0.1), 0.94) + 'e6',
      accentLight: hsl(h, Math.min(0.8 * s, 0.6), 0.65),
      text: hsl(h, Math.min(0.3 * s, 0.15), 0.12),
      textSecondary: hsl(h, Math.min(0.2 * s, 0.1), 0.42),
      inputBg: hsl(h, Math.min(0.12 * s, 0.06), 0.92),
      headerBg: `rgba(${hexToChannels(bg).join(',')}, 0.8)`,
    };
  }
  const bg = hsl(h, Math.min(0.3 * s, 0.2), 0.06);
  const header = hexToChannels(bg).map((value) => Math.max(0, value - 8));
  return {
    ...shared,
    bg,
    card: hsl(h, Math.min(0.4 * s, 0.25), 0.14) + 'b3',
    accentLight: hsl(h, Math.min(0.8 * s, 0.6), 0.72),
    text: '#ffffff',
    textSecondary: hsl(h, Math.min(0.2 * s, 0.12), 0.62),
    inputBg: hsl(h, Math.min(0.25 * s, 0.15), 0.07),
    headerBg: `rgba(${header.join(',')}, 0.5)`,
  };
}

export interface DominantColor {
  dominant: string;
  isLight: boolean;
}

const fallbackColor: DominantColor = { dominant: '#86A886', isLight: false };

/**
 * The most saturated hue family of RGBA pixels, and whether the picture is light overall. Greys and
 * near-black or near-white pixels count toward lightness only.
 */
export function dominantColorOfPixels(pixels: ArrayLike<number>): DominantColor {
  const buckets = Array.from({ length: 12 }, () => ({ r: 0, g: 0, b: 0, saturation: 0, count: 0 }));
  let lightnessSum = 0;
  let pixelCount = 0;
  for (let at = 0; at + 3 < pixels.length; at += 4) {
    const channels: Channels = [pixels[at] ?? 0, pixels[at + 1] ?? 0, pixels[at + 2] ?? 0];
    const [h, s, l] = channelsToHsl(channels);
    lightnessSum += l;
    pixelCount++;
    if (l < 0.08 || l > 0.92 || s < 0.08) continue;
    const bucket = buckets[Math.min(11, Math.floor(h / 30))]!;
    bucket.r += channels[0];
    bucket.g += channels[1];
    bucket.b += channels[2];
    bucket.saturation += s;
    bucket.count++;
  }
  const isLight = (pixelCount ? lightnessSum / pixelCount : 0.5) > 0.5;
  let best: (typeof buckets)[number] | null = null;
  for (const bucket of buckets) {
    if (!bucket.count) continue;
    if (!best || bucket.saturation / bucket.count > best.saturation / best.count) best = bucket;
  }
  if (!best) return { dominant: isLight ? '#6b7280' : '#9ca3af', isLight };
  const mean: Channels = [best.r, best.g, best.b].map((sum) => Math.round(sum / best.count)) as Channels;
  const [h, s] = channelsToHsl(mean);
  return { dominant: hsl(h, Math.max(s, 0.5), isLight ? 0.45 : 0.6), isLight };
}

export async function dominantColorOfImage(url: string): Promise<DominantColor> {
  try {
    const image = new Image();
    image.crossOrigin = 'anonymous';
    image.src = url;
    await image.decode();
    const canvas = document.createElement('canvas');
    canvas.width = canvas.height = 50;
    const context = canvas.getContext('2d');
    if (!context) return fallbackColor;
    context.drawImage(image, 0, 0, 50, 50);
    return dominantColorOfPixels(context.getImageData(0, 0, 50, 50).data);
  } catch {
    return fallbackColor;
  }
}
