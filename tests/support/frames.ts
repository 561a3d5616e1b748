// How smoothly a page scrolls: the gaps between its frames while the scrolling element moves a step a
// frame, compared with the gaps of the same page standing still.

import type { Page } from 'playwright-core';
import { expect } from 'vitest';
import { animationsSettled } from './browser';

/** The sorted gaps between frames, in milliseconds, while `scroller` moves by `step` each frame. */
async function frameGaps(page: Page, scroller: string, step: number): Promise<number[]> {
  return page.evaluate(
    async ({ scroller, step }) => {
      const element = document.querySelector(scroller)!;
      element.scrollTop = 0;
      const gaps: number[] = [];
      let last = performance.now();
      for (let frame = 0; frame < 150 && element.scrollTop + element.clientHeight < element.scrollHeight - 1; frame++) {
        await new Promise(requestAnimationFrame);
        const now = performance.now();
        gaps.push(now - last);
        last = now;
        element.scrollTop += step;
      }
      // The first gap is the wait for the next frame after the script started, whatever the page.
      return gaps.slice(1).sort((a, b) => a - b);
    },
    { scroller, step },
  );
}

const median = (gaps: number[]) => gaps[Math.floor(gaps.length / 2)]!;

/**
 * Scrolls `scroller` from its top towards its end and fails when the page drew its frames much slower
 * than while standing still. The still page is the yardstick: a busy test machine slows both alike,
 * while a page that is heavy to scroll slows only the scrolling frames.
 */
export async function expectSmoothScrolling(page: Page, scroller = 'main'): Promise<void> {
  await page.waitForFunction(animationsSettled);
  const still = await frameGaps(page, scroller, 0);
  const scrolling = await frameGaps(page, scroller, 120);
  expect(scrolling.length, 'frames of scrolling; the list is too short to tell').toBeGreaterThan(100);
  // Here a light page scrolls at about twice the still frame, and cards as heavy as blurred glass at five times.
  expect(median(scrolling), `median frame of ${scrolling.length} while scrolling`).toBeLessThan(median(still) * 2 + 16);
  expect(scrolling.at(-1), 'longest frame while scrolling').toBeLessThan(Math.max(250, still.at(-1)! * 2));
}
