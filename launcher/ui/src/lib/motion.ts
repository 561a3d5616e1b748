// How the items of a list come in: each a little after the one before it, so that a long list is
// still all there within a fifth of a second.

import type { Attachment } from 'svelte/attachments';
import type { FlyParams } from 'svelte/transition';

export const stagger = (index: number): FlyParams => ({ y: 12, duration: 300, delay: Math.min(index * 40, 200) });

/**
 * Spinners turn in eighths, eight times a second. Without a GPU every frame the window draws costs a
 * repaint on the processor, and a spinner turning at the display's rate kept a core busy for as long
 * as a download ran; a stepped one draws an eighth of those frames. Reduced motion holds it still.
 */
export const spinStepMs = 125;

export const spin: Attachment<HTMLElement> = (node) => {
  let step = 0;
  const timer = setInterval(() => {
    if (document.visibilityState === 'hidden' || node.closest('.qv-reduce-motion')) return;
    step = (step + 1) % 8;
    node.style.transform = `rotate(${step * 45}deg)`;
  }, spinStepMs);
  return () => clearInterval(timer);
};
