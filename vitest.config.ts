import { svelte } from '@sveltejs/vite-plugin-svelte';
import { defineConfig } from 'vitest/config';

export default defineConfig({
  test: {
    projects: [
      {
        plugins: [svelte({ configFile: 'launcher/ui/svelte.config.js' })],
        resolve: { conditions: ['browser'] },
        test: {
          name: 'pages',
          include: ['launcher/ui/src/**/*.test.ts', 'installer/ui/src/**/*.test.ts'],
          environment: 'happy-dom',
          setupFiles: ['launcher/ui/src/test/setup.ts'],
          // The first import of the shell compiles its components, which takes seconds on a busy machine.
          testTimeout: 30_000,
        },
      },
      {
        test: {
          name: 'commands',
          include: ['tests/commands/**/*.test.ts'],
          environment: 'node',
          // Each test starts its own program; the slow ones start several, under the sanitizers too.
          testTimeout: 60_000,
        },
      },
      {
        test: {
          // Run by tests/window/overlay.sh, which gives them an X server of their own.
          name: 'window',
          include: ['tests/window/**/*.test.ts'],
          environment: 'node',
          testTimeout: 120_000,
          hookTimeout: 60_000,
        },
      },
      {
        test: {
          name: 'journeys',
          include: ['tests/journeys/**/*.test.ts'],
          environment: 'node',
          testTimeout: 60_000,
          hookTimeout: 60_000,
        },
      },
    ],
  },
});
