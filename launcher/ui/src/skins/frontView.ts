// Where each part of a skin texture goes in a flat front view of the player.
//
// The view looks at the player's face, so the player's right arm and leg are on the viewer's left.
// A texture is 64 units wide; a modern one is 64 high, a legacy one 32 high and holds only the right
// arm and leg, which the game mirrors for the left ones. Slim arms are 3 units wide, wide arms 4.

export type ArmModel = 'default' | 'slim';

export interface Part {
  name: string;
  /** The region of the texture, in texture units: x, y, width, height. */
  from: [number, number, number, number];
  /** Where its top left corner goes in the view, in view units. */
  to: [number, number];
  /** Drawn flipped left to right. */
  mirrored?: boolean;
}

export function armWidth(model: ArmModel): number {
  return model === 'slim' ? 3 : 4;
}

export function viewWidth(model: ArmModel): number {
  return 8 + 2 * armWidth(model);
}

export const viewHeight = 32;

/** The parts in drawing order: the base layer, then the outer layer over it. */
export function frontParts(model: ArmModel, legacy: boolean): Part[] {
  const a = armWidth(model);
  const rightSide = 0;
  const leftSide = a + 8;
  const parts: Part[] = [
    { name: 'head', from: [8, 8, 8, 8], to: [a, 0] },
    { name: 'body', from: [20, 20, 8, 12], to: [a, 8] },
    { name: 'right arm', from: [44, 20, a, 12], to: [rightSide, 8] },
    { name: 'right leg', from: [4, 20, 4, 12], to: [a, 20] },
  ];
  if (legacy) {
    parts.push(
      { name: 'left arm', from: [44, 20, a, 12], to: [leftSide, 8], mirrored: true },
      { name: 'left leg', from: [4, 20, 4, 12], to: [a + 4, 20], mirrored: true },
    );
  } else {
    parts.push(
      { name: 'left arm', from: [36, 52, a, 12], to: [leftSide, 8] },
      { name: 'left leg', from: [20, 52, 4, 12], to: [a + 4, 20] },
      { name: 'jacket', from: [20, 36, 8, 12], to: [a, 8] },
      { name: 'right sleeve', from: [44, 36, a, 12], to: [rightSide, 8] },
      { name: 'left sleeve', from: [52, 52, a, 12], to: [leftSide, 8] },
      { name: 'right trouser', from: [4, 36, 4, 12], to: [a, 20] },
      { name: 'left trouser', from: [4, 52, 4, 12], to: [a + 4, 20] },
    );
  }
  parts.push({ name: 'hat', from: [40, 8, 8, 8], to: [a, 0] });
  return parts;
}

export interface TextureImage {
  width: number;
  height: number;
}

type Drawing = Pick<
  CanvasRenderingContext2D,
  'clearRect' | 'drawImage' | 'save' | 'restore' | 'translate' | 'scale' | 'imageSmoothingEnabled'
>;

/** Draws `image` as a front view `scale` canvas pixels per view unit. */
export function drawFrontView(
  context: Drawing,
  image: CanvasImageSource & TextureImage,
  model: ArmModel,
  scale: number,
): void {
  const unit = image.width / 64;
  const legacy = image.height < image.width;
  context.imageSmoothingEnabled = false;
  context.clearRect(0, 0, viewWidth(model) * scale, viewHeight * scale);
  for (const part of frontParts(model, legacy)) {
    const [x, y, w, h] = part.from;
    const [toX, toY] = part.to;
    if (!part.mirrored) {
      context.drawImage(image, x * unit, y * unit, w * unit, h * unit, toX * scale, toY * scale, w * scale, h * scale);
      continue;
    }
    context.save();
    context.translate((toX + w) * scale, toY * scale);
    context.scale(-1, 1);
    context.drawImage(image, x * unit, y * unit, w * unit, h * unit, 0, 0, w * scale, h * scale);
    context.restore();
  }
}
