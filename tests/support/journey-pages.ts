// The pages of one journey file: one Chromium for the file, and per test the pages shown against a
// back end the test starts, closed afterwards with whatever else the test asked to dispose of. A test
// fails when its page threw.

import type { Browser, Page } from 'playwright-core';
import { afterAll, afterEach, beforeAll, expect } from 'vitest';
import { Bridge } from './bridge';
import { launchChromium } from './browser';
import type { Headless } from './headless';

export interface JourneyPages {
  /** Shows the main window's page against `launcher`, at the window's first size unless told. */
  show(launcher: Headless, viewport?: { width: number; height: number }): Promise<Page>;
  /** Runs `dispose` after the test, once its page and program have ended. */
  afterwards(dispose: () => Promise<void>): void;
}

export function journeyPages(): JourneyPages {
  let browser: Browser;
  const open: { page?: Page; bridge?: Bridge; disposals: (() => Promise<void>)[] } = { disposals: [] };
  const pageErrors: string[] = [];

  beforeAll(async () => {
    browser = await launchChromium();
  });
  afterAll(async () => {
    await browser.close();
  });
  afterEach(async () => {
    await open.page?.close();
    await open.bridge?.close();
    for (const dispose of open.disposals.splice(0)) await dispose();
    open.page = open.bridge = undefined;
    expect(pageErrors.splice(0)).toEqual([]);
  });

  return {
    async show(launcher, viewport = { width: 800, height: 600 }) {
      open.bridge = await Bridge.start({ headless: launcher });
      const page = (open.page = await browser.newPage({ viewport }));
      page.on('pageerror', (error) => pageErrors.push(error.message));
      await page.goto(open.bridge.url);
      return page;
    },
    afterwards(dispose) {
      open.disposals.push(dispose);
    },
  };
}
