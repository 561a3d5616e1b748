// The pages of one journey file: one Chromium for the file, and per test the pages shown against a
// back end the test starts, closed afterwards with whatever else the test asked to dispose of. A test
// fails when its page threw.

import type { Browser, Page } from 'playwright-core';
import { afterAll, afterEach, beforeAll, expect } from 'vitest';
import { Bridge } from './bridge';
import { launchChromium } from './browser';
import type { Headless } from './headless';

export interface JourneyPages {
  /**
   * Shows the main window's page against `launcher`, or against a program of its own on the offline
   * services table, at the window's first size unless told.
   */
  show(launcher?: Headless, viewport?: { width: number; height: number }): Promise<Page>;
  /** The bridge of the page shown last. */
  readonly bridge: Bridge;
  /** The file's Chromium, for a page of the test's own; it is closed with the test's pages. */
  readonly browser: Browser;
  /** Runs `dispose` after the test, once its pages and programs have ended. */
  afterwards(dispose: () => Promise<void>): void;
}

export function journeyPages(chromiumArgs: string[] = []): JourneyPages {
  let browser: Browser;
  const bridges: Bridge[] = [];
  const disposals: (() => Promise<void>)[] = [];
  const pageErrors: string[] = [];

  beforeAll(async () => {
    browser = await launchChromium(chromiumArgs);
  });
  afterAll(async () => {
    await browser.close();
  });
  afterEach(async () => {
    // The pages first, so that none sees its host go away.
    await Promise.all(browser.contexts().map((context) => context.close()));
    for (const bridge of bridges.splice(0)) await bridge.close();
    for (const dispose of disposals.splice(0)) await dispose();
    expect(pageErrors.splice(0)).toEqual([]);
  });

  return {
    async show(launcher, viewport = { width: 800, height: 600 }) {
      const bridge = await Bridge.start({ headless: launcher });
      bridges.push(bridge);
      const page = await browser.newPage({ viewport });
      page.on('pageerror', (error) => pageErrors.push(error.message));
      await page.goto(bridge.url);
      return page;
    },
    get bridge() {
      const last = bridges.at(-1);
      if (!last) throw new Error('no page is shown yet');
      return last;
    },
    get browser() {
      return browser;
    },
    afterwards(dispose) {
      disposals.push(dispose);
    },
  };
}
