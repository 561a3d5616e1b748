// The square of a picture that becomes the avatar: zoom narrows it, panning moves it, and it never
// leaves the picture nor shrinks below 24 pixels.

export interface Crop {
  left: number;
  top: number;
  side: number;
}

export function avatarCrop(width: number, height: number, zoom: number, panX: number, panY: number): Crop {
  const side = Math.max(24, Math.min(width, height) / zoom);
  const clamp = (value: number, most: number) => Math.min(Math.max(value, 0), Math.max(0, most));
  return {
    side,
    left: clamp(width / 2 + panX - side / 2, width - side),
    top: clamp(height / 2 + panY - side / 2, height - side),
  };
}
