import { fileURLToPath } from 'node:url';
import { svelte } from '@sveltejs/vite-plugin-svelte';
import tailwindcss from '@tailwindcss/vite';
import { defineConfig } from 'vite';

const root = fileURLToPath(new URL('.', import.meta.url));

// Built the way the launcher's pages are, so the window host embeds both alike.
export default defineConfig({
  root,
  base: './',
  // The launcher's Svelte settings, so that both programs' pages compile alike.
  plugins: [tailwindcss(), svelte({ configFile: '../../launcher/ui/svelte.config.js' })],
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    sourcemap: false,
    target: 'es2022',
  },
});
