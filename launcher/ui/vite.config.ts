import { fileURLToPath } from 'node:url';
import { svelte } from '@sveltejs/vite-plugin-svelte';
import tailwindcss from '@tailwindcss/vite';
import { defineConfig } from 'vite';

const root = fileURLToPath(new URL('.', import.meta.url));

export default defineConfig({
  root,
  // Relative addresses, so the same files work from the window host's own origin and from a test server.
  base: './',
  plugins: [tailwindcss(), svelte()],
  // Where a development build of the launcher looks for its pages (./dev run --pages-dev).
  server: { host: 'localhost', port: 1420, strictPort: true },
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    // The window host embeds these files; a map would only double what it carries.
    sourcemap: false,
    target: 'es2022',
    // The 3D skin renderer is one chunk of about 500 kB, fetched only when the skins page shows it.
    chunkSizeWarningLimit: 600,
  },
});
