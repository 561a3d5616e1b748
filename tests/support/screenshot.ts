// Pictures of the pages, for looking at them: `npx tsx tests/support/screenshot.ts [folder]`.
// Takes every screen at the window's first size and maximised on a full-HD screen, in a dark and a
// light theme, against a fresh data root with one account and one instance.

import { mkdirSync } from 'node:fs';
import path from 'node:path';
import type { Page } from 'playwright-core';
import { Bridge } from './bridge';
import { launchChromium } from './browser';
import { capeTexture, dataUrl, skinTexture } from './skins';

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
      await page.getByRole('button', { name: /Выживание/ }).click();
      await page.getByTestId('instance-title').waitFor();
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
  { name: 'advanced', show: (page) => page.getByRole('tab', { name: 'Расширенные' }).click() },
  { name: 'skins', show: (page) => page.getByRole('tab', { name: 'Скины' }).click() },
  { name: 'skins-3d', show: (page) => wardrobe(page, { threeD: true }) },
  { name: 'skins-slim', show: (page) => wardrobe(page, { preset: 'Алекс' }) },
  { name: 'skins-legacy', show: (page) => wardrobe(page, { preset: 'Старый 64x32' }) },
  { name: 'skins-legacy-3d', show: (page) => wardrobe(page, { preset: 'Старый 64x32', threeD: true }) },
  { name: 'skins-cape', show: (page) => wardrobe(page, { preset: 'С плащом' }) },
  { name: 'skins-cape-3d', show: (page) => wardrobe(page, { preset: 'С плащом', threeD: true }) },
  { name: 'account', show: (page) => page.getByRole('button', { name: /^Аккаунт/ }).click() },
  {
    name: 'sign-in',
    show: async (page) => {
      await page.getByRole('button', { name: /^Аккаунт/ }).click();
      await page.getByRole('button', { name: 'Добавить аккаунт' }).first().click();
    },
  },
];

/** The skins page, in 3D or not, with a preset open in the editor. */
async function wardrobe(page: Page, view: { preset?: string; threeD?: boolean }): Promise<void> {
  await page.getByRole('tab', { name: 'Скины' }).click();
  if (view.threeD) await page.getByRole('radio', { name: '3D' }).click();
  if (view.preset) await page.getByTestId('preset').filter({ hasText: view.preset }).click();
  if (view.threeD) {
    await page.getByTestId('skin-3d').waitFor();
    // A few frames of the walk, so the model stands in the picture.
    await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
  }
}

const classic = dataUrl(skinTexture());
const presets = [
  { id: 'preset_1', name: 'Стив', skin_type: 'local', skin_data: classic, model: 'default' },
  { id: 'preset_2', name: 'Алекс', skin_type: 'local', skin_data: classic, model: 'slim' },
  {
    id: 'preset_3',
    name: 'Старый 64x32',
    skin_type: 'local',
    skin_data: dataUrl(skinTexture({ legacy: true })),
    model: 'default',
  },
  {
    id: 'preset_4',
    name: 'С плащом',
    skin_type: 'local',
    skin_data: classic,
    model: 'default',
    cape_url: dataUrl(capeTexture()),
    cape_type: 'local',
  },
];

async function main(folder: string): Promise<void> {
  mkdirSync(folder, { recursive: true });
  const browser = await launchChromium();
  const bridge = await Bridge.start();
  try {
    // An Ely.by account, whose wardrobe is open and which signs in nowhere at start.
    const offline = await bridge.headless.invoke<{ uuid: string }>('login_offline', { username: 'Strider' });
    const account = { ...offline, id: `elyby-${offline.uuid}`, acc_type: 'elyby', active_skin_id: 'preset_1' };
    await bridge.headless.invoke('save_profiles', {
      profiles: { accounts: [account], active_account_id: account.id, skin_presets: presets },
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
      await bridge.headless.invoke('save_settings', { settings: { ...settings, theme, show_advanced_tab: true } });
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
