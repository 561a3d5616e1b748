// Chromium for the journeys: the system's own build, never a downloaded one.

import { chromium, type Browser } from 'playwright-core';

export const chromiumPath = process.env.PELLISAR_CHROMIUM ?? '/usr/bin/chromium';

export function launchChromium(): Promise<Browser> {
  return chromium.launch({
    executablePath: chromiumPath,
    headless: true,
    // The sandbox refuses to start for root, which CI machines often are.
    args: ['--no-sandbox'],
  });
}
