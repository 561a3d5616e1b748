// The accent shapes behind the pages drift: each on a slow loop of its own, moved by a step every two
// seconds. A step of a pixel or two of a soft shape is too small to see, and the window repaints what
// lies over them (glass cards blur what is behind) once in two seconds instead of at every frame.

import type { Attachment } from 'svelte/attachments';

export const driftStepMs = 2000;

interface Path {
  /** How far the shape wanders, in percent of the window's width and height. */
  x: number;
  y: number;
  /** Seconds for one loop, and where on it the shape starts. */
  period: number;
  phase: number;
}

const paths: Path[] = [
  { x: 6, y: 5, period: 92, phase: 0 },
  { x: 5, y: 7, period: 116, phase: 2 },
  { x: 7, y: 4, period: 76, phase: 4 },
];

/** Where a shape of `index` stands `seconds` into its loop. */
export function driftTransform(index: number, seconds: number): string {
  const path = paths[index % paths.length]!;
  const angle = (2 * Math.PI * seconds) / path.period + path.phase;
  const x = (path.x * Math.sin(angle)).toFixed(2);
  const y = (path.y * Math.cos(angle * 0.8)).toFixed(2);
  const scale = (1 + 0.05 * Math.sin(angle * 0.6)).toFixed(3);
  return `translate(${x}vw, ${y}vh) scale(${scale})`;
}

/** Moves the children of the element it is attached to along their paths, while the window is shown. */
export function drift(moving: boolean): Attachment<HTMLElement> {
  return (node) => {
    if (!moving) return;
    const started = performance.now();
    const step = () => {
      if (document.visibilityState === 'hidden') return;
      const seconds = (performance.now() - started) / 1000;
      [...node.children].forEach((shape, index) => {
        (shape as HTMLElement).style.transform = driftTransform(index, seconds);
      });
    };
    const timer = setInterval(step, driftStepMs);
    return () => clearInterval(timer);
  };
}
