import { expect, test } from 'vitest';
import { isOpenableUrl } from './markup';

// The sanitiser itself is tried in Chromium (tests/journeys/discover.test.ts): happy-dom's parser is not a browser's.
test.each([
  ['https://example.org/a', true],
  ['http://example.org', true],
  ['mailto:a@example.org', true],
  ['tel:+123', true],
  ['javascript:alert(1)', false],
  ['file:///etc/passwd', false],
  ['index.html?overlay=1', false],
  ['', false],
])('%s may be opened outside: %s', (address, expected) => {
  expect(isOpenableUrl(address)).toBe(expected);
});
