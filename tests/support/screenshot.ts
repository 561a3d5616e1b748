// Pictures of the pages, for looking at them: `npx tsx tests/support/screenshot.ts [folder]`.
// Takes every screen at the window's first size and maximised on a full-HD screen, in a dark and a
// light theme, against a fresh data root with one account and one instance.

import { mkdirSync } from 'node:fs';
import path from 'node:path';
import type { Page } from 'playwright-core';
import { Bridge } from './bridge';
import { launchChromium } from './browser';

const sizes = [
  { name: '800x600', width: 800, height: 600 },
  { name: '1920x1080', width: 1920, height: 1080 },
];
const themes = ['velk-dark', 'purple-light'];

const screens: { name: string; show: (page: Page) => Promise<void> }[] = [
  { name: 'library', show: (page) => page.getByRole('tab', { name: 'Сборки' }).click() },
  {
    name: 'instance',
    show: async (page) => {
      await page.getByRole('tab', { name: 'Сборки' }).click();
      await page.getByRole('button', { name: /^Выживание/ }).click();
      await page.getByTestId('instance-title').waitFor();
    },
  },
  {
    name: 'instance-logs',
    show: async (page) => {
      await page.getByRole('tab', { name: 'Сборки' }).click();
      await page.getByRole('button', { name: /^Выживание/ }).click();
      await page.getByRole('tab', { name: 'Логи' }).click();
      await page.getByRole('log').waitFor();
    },
  },
  {
    name: 'data-folder',
    show: async (page) => {
      await page.getByRole('tab', { name: 'Сборки' }).click();
      await page.getByRole('button', { name: /^Выживание/ }).click();
      await page.getByRole('button', { name: 'Обзор файлов (внутри лаунчера)' }).click();
      await page.getByRole('list', { name: 'Содержимое папки' }).waitFor();
    },
  },
  {
    name: 'new-instance',
    show: async (page) => {
      await page.getByRole('tab', { name: 'Сборки' }).click();
      await page.getByRole('button', { name: 'Новая сборка' }).first().click();
    },
  },
  { name: 'settings', show: (page) => page.getByRole('tab', { name: 'Настройки' }).click() },
  {
    name: 'theme-editor',
    show: async (page) => {
      await page.getByRole('tab', { name: 'Настройки' }).click();
      await page.getByRole('button', { name: 'Создать тему' }).click();
      await page.getByRole('button', { name: 'Расширенные настройки' }).click();
    },
  },
  { name: 'account', show: (page) => page.getByRole('button', { name: /^Аккаунт/ }).click() },
  {
    name: 'sign-in',
    show: async (page) => {
      await page.getByRole('button', { name: /^Аккаунт/ }).click();
      await page.getByRole('button', { name: 'Добавить аккаунт' }).first().click();
    },
  },
];

async function main(folder: string): Promise<void> {
  mkdirSync(folder, { recursive: true });
  const browser = await launchChromium();
  const bridge = await Bridge.start();
  try {
    const account = await bridge.headless.invoke<object>('login_offline', { username: 'Strider' });
    await bridge.headless.invoke('save_profiles', {
      profiles: { accounts: [account], active_account_id: (account as { id: string }).id },
    });
    await bridge.headless.invoke('create_instance', {
      name: 'Выживание',
      gameVersion: '1.21.1',
      loader: 'fabric',
      loaderVersion: '0.16.9',
      icon: null,
    });
    for (const theme of themes) {
      const settings = await bridge.headless.invoke<object>('load_settings');
      await bridge.headless.invoke('save_settings', { settings: { ...settings, theme, internal_file_browser: true } });
      for (const size of sizes) {
        const page = await browser.newPage({ viewport: { width: size.width, height: size.height } });
        await page.goto(bridge.url);
        await page.getByTestId('account-name').filter({ hasText: 'Strider' }).waitFor();
        for (const screen of screens) {
          await page.keyboard.press('Escape');
          await screen.show(page);
          await page.evaluate(() => document.fonts.ready);
          // Let the fly-in of the page and the dialog finish before the picture.
          await page.waitForFunction(() =>
            document.getAnimations().every((animation) => animation.playState !== 'running'),
          );
          const file = path.join(folder, `${screen.name}-${theme}-${size.name}.png`);
          await page.screenshot({ path: file });
          console.log(file);
        }
        await page.close();
      }
    }
  } finally {
    await bridge.close();
    await browser.close();
  }
}

await main(path.resolve(process.argv[2] ?? 'test-results/screenshots'));
