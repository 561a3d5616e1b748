import { expect, test } from 'vitest';
import { formatPlaytime, formatSize, sortVersionsDescending } from './format';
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

test('versions sort newest first with numbers compared as numbers, leaving the input as it was', () => {
  const given = ['1.9', '1.21.9', '1.20', '1.21.10', 'B1.7', 'b1.8'];
  expect(sortVersionsDescending(given)).toEqual(['b1.8', 'B1.7', '1.21.10', '1.21.9', '1.20', '1.9']);
  expect(given[0]).toBe('1.9');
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
