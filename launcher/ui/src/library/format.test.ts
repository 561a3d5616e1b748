import { expect, test } from 'vitest';
import { formatPlaytime, formatSize } from './format';
import { normalisedPath, parentPath } from './folderBrowser.svelte';

test.each([
  [undefined, '0 с'],
  [-5, '0 с'],
  [59.9, '59 с'],
  [60, '1 м'],
  [3599, '59 м'],
  [3600, '1 ч'],
  [3660, '1 ч 1 м'],
  [86_400, '1 д'],
  [90_000, '1 д 1 ч'],
  [90_060, '1 д 1 ч'],
])('%s seconds of play read %s', (seconds, text) => {
  expect(formatPlaytime(seconds)).toBe(text);
});

test.each([
  [1023, '1023 B'],
  [1024, '1.0 KB'],
  [1_048_575, '1024.0 KB'],
  [1_048_576, '1.0 MB'],
])('%s bytes read %s', (bytes, text) => {
  expect(formatSize(bytes)).toBe(text);
});

test.each([
  ['instances\\abc', 'instances/abc', 'instances'],
  ['/instances/abc', 'instances/abc', 'instances'],
  ['a', 'a', ''],
  ['', '', ''],
])('the folder %j is shown as /%s and its parent is /%s', (given, path, parent) => {
  expect(normalisedPath(given)).toBe(path);
  expect(parentPath(path)).toBe(parent);
});
