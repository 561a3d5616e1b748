import { expect, test } from 'vitest';
import { drawFrontView, frontParts, viewWidth, type ArmModel } from './frontView';

const part = (model: ArmModel, legacy: boolean, name: string) => {
  const found = frontParts(model, legacy).find((candidate) => candidate.name === name);
  if (!found) throw new Error(`no ${name}`);
  return found;
};

test('the player faces the viewer: the right arm and leg are on the viewer left, for both arm models', () => {
  for (const model of ['default', 'slim'] as const) {
    const arm = model === 'slim' ? 3 : 4;
    expect(part(model, false, 'right arm'), model).toEqual({ name: 'right arm', from: [44, 20, arm, 12], to: [0, 8] });
    expect(part(model, false, 'left arm'), model).toEqual({
      name: 'left arm',
      from: [36, 52, arm, 12],
      to: [arm + 8, 8],
    });
    expect(part(model, false, 'right sleeve').to, model).toEqual([0, 8]);
    expect(part(model, false, 'right leg').to[0], model).toBeLessThan(part(model, false, 'left leg').to[0]);
    expect(viewWidth(model), model).toBe(8 + 2 * arm);
  }
});

test('a legacy texture has one arm and one leg, mirrored for the other side, and no outer layer but the hat', () => {
  const parts = frontParts('default', true);
  expect(part('default', true, 'left arm')).toEqual({
    name: 'left arm',
    from: [44, 20, 4, 12],
    to: [12, 8],
    mirrored: true,
  });
  expect(part('default', true, 'left leg')).toEqual({
    name: 'left leg',
    from: [4, 20, 4, 12],
    to: [8, 20],
    mirrored: true,
  });
  // Nothing is read below the 32 rows such a texture has.
  expect(parts.filter((candidate) => candidate.from[1] + candidate.from[3] > 32)).toEqual([]);
  expect(parts.map((candidate) => candidate.name)).toContain('hat');
});

test('a mirrored part is drawn flipped into its own place, at the texture resolution it comes in', () => {
  const calls: string[] = [];
  const context = {
    imageSmoothingEnabled: true,
    clearRect: () => calls.push('clear'),
    save: () => calls.push('save'),
    restore: () => calls.push('restore'),
    translate: (x: number, y: number) => calls.push(`translate ${x} ${y}`),
    scale: (x: number, y: number) => calls.push(`scale ${x} ${y}`),
    drawImage: (...args: unknown[]) => calls.push(`draw ${args.slice(1).join(' ')}`),
  };
  // A legacy texture at twice the usual resolution: 128 by 64 pixels.
  const image = { width: 128, height: 64 } as unknown as HTMLImageElement;
  drawFrontView(context as unknown as CanvasRenderingContext2D, image, 'default', 6);
  expect(context.imageSmoothingEnabled).toBe(false);
  // The left arm: the right arm's pixels, flipped about the left arm's right edge (x 12 + 4 units).
  const mirrored = calls.indexOf('translate 96 48');
  expect(calls.slice(mirrored - 1, mirrored + 4)).toEqual([
    'save',
    'translate 96 48',
    'scale -1 1',
    'draw 88 40 8 24 0 0 24 72',
    'restore',
  ]);
  expect(calls).toContain('draw 88 40 8 24 0 48 24 72');
});
