import { afterEach, beforeEach, expect, test, vi } from 'vitest';
import { busyAfterFinishMs, ProgressState } from './progress.svelte';

beforeEach(() => {
  vi.useFakeTimers();
});
afterEach(() => {
  vi.useRealTimers();
});

test('a download shows until it is complete, and frees its instance shortly after', () => {
  const progress = new ProgressState();
  progress.receive({ task_name: 'Библиотеки', downloaded: 0, total: 0, instance_id: 'a' });
  expect(progress.visible).toBe(false);
  progress.receive({ task_name: 'Библиотеки', downloaded: 1, total: 3, instance_id: 'a' });
  expect([progress.visible, progress.percent, progress.busyInstanceId]).toEqual([true, 33, 'a']);
  progress.receive({ task_name: 'Библиотеки', downloaded: 3, total: 3, instance_id: 'a' });
  expect(progress.visible).toBe(false);
  vi.advanceTimersByTime(busyAfterFinishMs - 1);
  expect(progress.busyInstanceId).toBe('a');
  vi.advanceTimersByTime(1);
  expect(progress.busyInstanceId).toBeNull();
});

test('silent payloads change nothing, except the pair of zeros that clears everything', () => {
  const progress = new ProgressState();
  progress.receive({ task_name: 'Ресурсы', downloaded: 2, total: 10, instance_id: 'b' });
  progress.receive({ task_name: 'фон', downloaded: 5, total: 10, silent: true });
  expect([progress.current.task_name, progress.busyInstanceId]).toEqual(['Ресурсы', 'b']);
  progress.receive({ task_name: '', downloaded: 0, total: 0, silent: true });
  expect([progress.visible, progress.current.task_name, progress.busyInstanceId]).toEqual([false, '', null]);
});

test('a new download of the same instance keeps it busy past an earlier one finishing', () => {
  const progress = new ProgressState();
  progress.receive({ task_name: 'x', downloaded: 1, total: 1, instance_id: 'c' });
  progress.receive({ task_name: 'y', downloaded: 0, total: 5, instance_id: 'c' });
  vi.advanceTimersByTime(busyAfterFinishMs);
  expect(progress.busyInstanceId).toBe('c');
});

test('a command that ends with its download unfinished frees only its own instance', () => {
  const progress = new ProgressState();
  progress.receive({ task_name: 'Клиент', downloaded: 1, total: 4, instance_id: 'd' });
  progress.settle('other');
  expect([progress.visible, progress.busyInstanceId]).toEqual([true, 'd']);
  progress.settle('d');
  expect([progress.visible, progress.busyInstanceId]).toEqual([false, null]);
});
