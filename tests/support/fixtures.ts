// Vitest fixtures: `launcher` is a fresh headless program with its own home, ended after the test.

import { test as base } from 'vitest';
import { Headless } from './headless';

export const test = base.extend<{ launcher: Headless }>({
  // Vitest reads the fixtures a test wants from this first parameter, so it must be a pattern.
  // eslint-disable-next-line no-empty-pattern
  launcher: async ({}, use) => {
    const launcher = Headless.start();
    await use(launcher);
    await launcher.dispose();
  },
});

export { expect, describe } from 'vitest';
