// Pictures of the pages, for looking at them: `npx tsx tests/support/screenshot.ts [folder]`.
// Takes the start view at the window's first size and maximised on a full-HD screen.

import { mkdirSync } from 'node:fs';
import path from 'node:path';
import { Bridge } from './bridge';
import { launchChromium } from './browser';

const sizes = [
  { name: 'start-800x600', width: 800, height: 600 },
  { name: 'start-1920x1080', width: 1920, height: 1080 },
];

async function main(folder: string): Promise<void> {
  mkdirSync(folder, { recursive: true });
  const browser = await launchChromium();
  const bridge = await Bridge.start();
  try {
    for (const size of sizes) {
      const page = await browser.newPage({ viewport: { width: size.width, height: size.height } });
      await page.goto(bridge.url);
      await page.getByTestId('data-folder').filter({ hasNotText: 'Загрузка' }).waitFor();
      await page.evaluate(() => document.fonts.ready);
      const file = path.join(folder, `${size.name}.png`);
      await page.screenshot({ path: file });
      console.log(file);
      await page.close();
    }
  } finally {
    await bridge.close();
    await browser.close();
  }
}

await main(path.resolve(process.argv[2] ?? 'test-results/screenshots'));
