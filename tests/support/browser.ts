// Chromium for the journeys: the system's own build, never a downloaded one.

import { chromium, type Browser } from 'playwright-core';

export const chromiumPath = process.env.PELLISAR_CHROMIUM ?? '/usr/bin/chromium';

// Fake media gives every page a microphone that plays a tone, and grants it without asking.
export const fakeMedia = ['--use-fake-device-for-media-stream', '--use-fake-ui-for-media-stream'];

export function launchChromium(extraArgs: string[] = []): Promise<Browser> {
  return chromium.launch({
    executablePath: chromiumPath,
    headless: true,
    // The sandbox refuses to start for root, which CI machines often are.
    // No name but the machine's own resolves, so that no page reaches a service beyond the doubles.
    args: ['--no-sandbox', '--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE 127.0.0.1, EXCLUDE localhost', ...extraArgs],
  });
}

/**
 * Whether every animation with an end has ended: a page's fly-in, a dialog's scale. The endless ones
 * (the shapes drifting behind the pages, a spinner) never do. Runs in the page.
 */
export function animationsSettled(): boolean {
  return document
    .getAnimations()
    .every(
      (animation) => animation.playState !== 'running' || animation.effect?.getComputedTiming().iterations === Infinity,
    );
}
