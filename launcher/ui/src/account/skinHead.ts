// Where a player's face lies in a skin texture. A texture is 64 units wide and 64 high (32 for the
// old single-layer layout); the face is the 8 by 8 square at (8, 8), and the hat layer over it, which
// only the 64-high layout has, lies at (40, 8).

export interface Region {
  x: number;
  y: number;
  width: number;
  height: number;
}

/** The face and, when the texture has one, its hat layer, in the texture's own pixels, face first. */
export function faceRegions(width: number, height: number): Region[] {
  const unit = width / 64;
  const layered = height >= 64;
  const rowUnit = height / (layered ? 64 : 32);
  const square = (x: number, y: number): Region => ({
    x: x * unit,
    y: y * rowUnit,
    width: 8 * unit,
    height: 8 * rowUnit,
  });
  return layered ? [square(8, 8), square(40, 8)] : [square(8, 8)];
}

/** Skins of the game's and the sign-in services' hosts are fetched anonymously so the canvas may read them. */
export const isWebAddress = (source: string): boolean => /^https?:\/\//i.test(source);
