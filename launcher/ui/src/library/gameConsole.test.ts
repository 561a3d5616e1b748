import { expect, test, vi } from 'vitest';
import { FakeHost } from '../test/fakeHost';
import { consoleLimit, GameConsole } from './gameConsole.svelte';

const host = new FakeHost();
const texts = (gameConsole: GameConsole) => gameConsole.lines.map((line) => line.text);

test('keeps the last lines of its own instance only, in order, and starts empty for another', async () => {
  const gameConsole = new GameConsole();
  gameConsole.follow('a');
  for (let n = 1; n <= 150; n++) {
    host.event(`log_a`, `line ${n}`);
    host.event(`log_b`, `other ${n}`);
  }
  await expect.poll(() => gameConsole.lines.at(-1)?.text).toBe('line 150');
  expect(texts(gameConsole)).toEqual(Array.from({ length: consoleLimit }, (_, at) => `line ${50 + at}`));

  gameConsole.follow('a');
  expect(gameConsole.lines.length).toBe(consoleLimit);
  gameConsole.follow('b');
  expect(gameConsole.lines).toEqual([]);
  host.event('log_a', 'late line of a');
  host.event('log_b', 'first of b');
  await expect.poll(() => texts(gameConsole)).toEqual(['first of b']);
  gameConsole.dispose();
});

test('a flood of lines is shown in a few batches, each line keeping its place', async () => {
  const gameConsole = new GameConsole();
  gameConsole.follow('flood');
  const frames = vi.spyOn(window, 'requestAnimationFrame');
  for (let n = 1; n <= 20_000; n++) host.event('log_flood', `line ${n}`);
  await expect.poll(() => gameConsole.lines.at(-1)?.text).toBe('line 20000');
  expect(frames.mock.calls.length).toBeLessThanOrEqual(3);
  const seqs = gameConsole.lines.map((line) => line.seq);
  expect(new Set(seqs).size).toBe(consoleLimit);
  expect(seqs).toEqual([...seqs].sort((a, b) => a - b));
  frames.mockRestore();
  gameConsole.dispose();
});
