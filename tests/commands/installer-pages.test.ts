import { mkdtempSync, readdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { build } from 'vite';
import { afterAll, expect, test } from 'vitest';

const output = mkdtempSync(path.join(tmpdir(), 'installer-pages-'));
afterAll(() => rmSync(output, { recursive: true, force: true }));

function filesUnder(folder: string, prefix = ''): string[] {
  return readdirSync(folder, { withFileTypes: true }).flatMap((entry) =>
    entry.isDirectory()
      ? filesUnder(path.join(folder, entry.name), `${prefix}${entry.name}/`)
      : [`${prefix}${entry.name}`],
  );
}

// The installer embeds whatever its page build writes; it speaks in the system's face and takes its
// window icon from the program, so the build is its page, one script and one style sheet.
test('the installer’s page build writes its page, one script and one style sheet, and nothing else', async () => {
  await build({
    configFile: 'installer/ui/vite.config.ts',
    logLevel: 'silent',
    build: { outDir: output, emptyOutDir: true },
  });
  // The script's and the style sheet's names carry their content's hash.
  const kinds = filesUnder(output).map((file) => file.replace(/^assets\/index-[\w-]+\./, 'assets/index-HASH.'));
  expect(kinds.sort()).toEqual(['assets/index-HASH.css', 'assets/index-HASH.js', 'index.html']);
});
