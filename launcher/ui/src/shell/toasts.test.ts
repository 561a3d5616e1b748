import { afterEach, beforeEach, expect, test, vi } from 'vitest';
import { ToastList } from './toasts.svelte';

beforeEach(() => {
  vi.useFakeTimers({ now: new Date('2026-01-01T00:00:00Z') });
});
afterEach(() => {
  vi.useRealTimers();
});

test('keeps the three newest, newest first, with their own ids within one millisecond', () => {
  const toasts = new ToastList();
  for (const text of ['один', 'два', 'три', 'четыре']) toasts.push(text);
  expect(toasts.items.map((toast) => toast.msg)).toEqual(['четыре', 'три', 'два']);
  expect(new Set(toasts.items.map((toast) => toast.id)).size).toBe(3);
});

test('lets each toast go three seconds after it appeared, an empty one included', () => {
  const toasts = new ToastList();
  toasts.push('');
  vi.advanceTimersByTime(1000);
  toasts.push('second');
  vi.advanceTimersByTime(1999);
  expect(toasts.items.map((toast) => toast.msg)).toEqual(['second', '']);
  vi.advanceTimersByTime(1);
  expect(toasts.items.map((toast) => toast.msg)).toEqual(['second']);
  vi.advanceTimersByTime(1000);
  expect(toasts.items).toEqual([]);
});
