import { expect, test } from 'vitest';
import { pageViewerUrl } from './pageViewer.svelte';

test.each([
  ['  https://example.org/news  ', 'https://example.org/news'],
  ['HTTP://EXAMPLE.ORG', 'HTTP://EXAMPLE.ORG'],
  ['ftp://example.org', 'https://open.example'],
  ['javascript:alert(1)', 'https://open.example'],
  ['   ', 'https://open.example'],
])('opening %j shows %s', (text, shown) => {
  pageViewerUrl.open('https://open.example');
  pageViewerUrl.open(text);
  expect(pageViewerUrl.current).toBe(shown);
});
