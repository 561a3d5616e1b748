// How the items of a list come in: each a little after the one before it, so that a long list is
// still all there within a fifth of a second.

import type { Attachment } from 'svelte/attachments';
import type { FlyParams } from 'svelte/transition';

export const stagger = (index: number): FlyParams => ({ y: 12, duration: 300, delay: Math.min(index * 40, 200) });

/**
 * Spinners turn in eighths, eight times a second, all on one clock. Without a GPU every frame the window
 * draws costs a repaint on the processor, and a spinner turning at the display's rate kept a core busy
 * for as long as a download ran; stepped ones that turn together draw an eighth of those frames, however
 * many are shown. Reduced motion holds them still.
 */
export const spinStepMs = 125;

const spinning = new Set<HTMLElement>();
let clock: ReturnType<typeof setInterval> | undefined;
let step = 0;

function turnAll() {
  if (document.visibilityState === 'hidden') return;
  step = (step + 1) % 8;
  for (const node of spinning) if (!node.closest('.qv-reduce-motion')) node.style.transform = `rotate(${step * 45}deg)`;
}

export const spin: Attachment<HTMLElement> = (node) => {
  spinning.add(node);
  if (!clock) {
    step = 0;
    clock = setInterval(turnAll, spinStepMs);
  }
  return () => {
    spinning.delete(node);
    if (spinning.size === 0) {
      clearInterval(clock);
      clock = undefined;
    }
  };
};
