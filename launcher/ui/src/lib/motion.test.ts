import { afterEach, expect, test, vi } from 'vitest';
import { spin, spinStepMs } from './motion';

afterEach(() => {
  vi.useRealTimers();
  document.body.innerHTML = '';
});

test.for([
  ['turns an eighth a step', '', ['rotate(45deg)', 'rotate(90deg)', 'rotate(0deg)']],
  ['holds still with reduced motion', 'qv-reduce-motion', ['', '', '']],
] as const)('a spinner %s, and stops with its element', ([, look, seen]) => {
  vi.useFakeTimers();
  document.body.innerHTML = `<div class="${look}"><span></span></div>`;
  const node = document.querySelector('span')!;
  const stop = spin(node) as () => void;
  const transforms = [1, 1, 6].map((steps) => {
    vi.advanceTimersByTime(steps * spinStepMs);
    return node.style.transform;
  });
  expect(transforms).toEqual(seen);
  stop();
  expect(vi.getTimerCount()).toBe(0);
});

test('spinners shown together turn together, on one clock', () => {
  vi.useFakeTimers();
  document.body.innerHTML = '<span></span><span></span>';
  const [first, second] = [...document.querySelectorAll('span')];
  const stopFirst = spin(first!) as () => void;
  vi.advanceTimersByTime(spinStepMs);
  const stopSecond = spin(second!) as () => void;
  expect(vi.getTimerCount()).toBe(1);
  vi.advanceTimersByTime(spinStepMs);
  expect([first!.style.transform, second!.style.transform]).toEqual(['rotate(90deg)', 'rotate(90deg)']);
  stopFirst();
  stopSecond();
  expect(vi.getTimerCount()).toBe(0);
});
