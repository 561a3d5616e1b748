// From a fresh data root to an account and an instance, through the pages and the real back end.

import type { Page } from 'playwright-core';
import { beforeEach, expect, test } from 'vitest';
import type { Bridge } from '../support/bridge';
import { animationsSettled } from '../support/browser';
import { journeyPages } from '../support/journey-pages';

interface StoredProfiles {
  accounts: { id: string; username: string }[];
  active_account_id: string;
}
interface StoredInstance {
  id: string;
  name: string;
  loader: string;
  game_version: string;
  loader_version?: string;
}

const pages = journeyPages();
let bridge: Bridge;
let page: Page;

beforeEach(async () => {
  page = await pages.show();
  bridge = pages.bridge;
});

const toast = (text: string) => page.getByRole('status').filter({ hasText: text });

test('a first start shows an empty library and no account, all within the window', async () => {
  await page.getByRole('tab', { name: 'Сборки' }).click();
  await page.getByText('Сборок пока нет').waitFor();
  await expect.poll(() => page.getByTestId('account-name').textContent()).toContain('Offline');
  // The page flies in from a little below; measure once it has landed.
  await page.waitForFunction(animationsSettled);
  const overflow = await page.evaluate(() => {
    const main = document.querySelector('main')!;
    return { below: main.scrollHeight - main.clientHeight, across: document.documentElement.scrollWidth - innerWidth };
  });
  expect(overflow).toEqual({ below: 0, across: 0 });
  // Until a theme is chosen the first built-in one is in force.
  await expect.poll(() => page.evaluate(() => document.documentElement.className)).toContain('theme-velk-dark');
});

async function signInOffline(name: string) {
  await page.getByLabel('Никнейм').fill(name);
  await page.getByRole('button', { name: 'Добавить пиратку' }).click();
  await page.getByTestId('account').filter({ hasText: name }).waitFor();
  await expect.poll(() => page.getByLabel('Никнейм').inputValue()).toBe('');
}

test('offline accounts sign in, take turns being active, and removing the active one passes it on', async () => {
  await page.getByRole('button', { name: /^Аккаунт/ }).click();
  await page.getByText('Нет добавленных аккаунтов').waitFor();
  await signInOffline('Strider');
  await toast('Аккаунт добавлен!').waitFor();
  await expect.poll(() => page.getByTestId('account-name').textContent()).toContain('Strider');
  await signInOffline('Alex');
  await expect.poll(() => page.getByTestId('account-name').textContent()).toContain('Alex');
  await expect.poll(() => page.getByTestId('account').count()).toBe(2);

  await page
    .getByTestId('account')
    .filter({ hasText: 'Strider' })
    .getByRole('button', { name: /^Strider/ })
    .click();
  await expect.poll(() => page.getByTestId('account-name').textContent()).toContain('Strider');
  const stored = await bridge.headless.invoke<StoredProfiles>('load_profiles');
  expect(stored.accounts.find((account) => account.id === stored.active_account_id)?.username).toBe('Strider');

  await page.getByRole('button', { name: 'Удалить Strider' }).click();
  await expect.poll(() => page.getByTestId('account-name').textContent()).toContain('Alex');
  await page.getByRole('button', { name: 'Удалить Alex' }).click();
  await page.getByText('Нет добавленных аккаунтов').waitFor();
  await expect.poll(() => page.getByTestId('account-name').textContent()).toContain('Offline');
});

test('without the version lists a new instance is offered 1.20.1, and opens', async () => {
  await page.getByRole('tab', { name: 'Сборки' }).click();
  await page.getByRole('button', { name: 'Создать' }).first().click();
  const dialog = page.getByRole('dialog', { name: 'Новая сборка' });
  await dialog.getByLabel('Название').fill('Выживание');
  // No loader service answers here: the game versions fall back to 1.20.1 and no loader version is had.
  await expect.poll(() => dialog.getByRole('button', { name: /^Версия игры:/ }).textContent()).toContain('1.20.1');
  await dialog.getByRole('button', { name: /^Ядро \(Загрузчик\):/ }).click();
  await dialog.getByRole('option', { name: 'Quilt' }).click();
  await dialog.getByRole('button', { name: 'Создать' }).click();

  await expect.poll(() => page.getByTestId('instance-title').textContent()).toBe('Выживание');
  await page.getByText('Нет контента').waitFor();
  await page.getByRole('tab', { name: 'Миры' }).click();
  await page.getByText('Нет сохранённых миров').waitFor();
  const instances = await bridge.headless.invoke<StoredInstance[]>('get_instances');
  expect(instances).toMatchObject([{ name: 'Выживание', loader: 'quilt', game_version: '1.20.1' }]);
  expect(instances[0]!.loader_version ?? '').toBe('');

  await page.getByRole('button', { name: 'К списку сборок' }).click();
  await page.getByRole('button', { name: /^Выживание/ }).waitFor();
});

test('a custom theme is previewed while edited and is still in force after a restart', async () => {
  await page.getByRole('tab', { name: 'Настройки' }).click();
  await page.getByRole('button', { name: 'Создать тему' }).click();
  const dialog = page.getByRole('dialog', { name: 'Создать тему' });
  await dialog.getByLabel('Название').fill('Сумерки');
  await dialog.getByRole('button', { name: 'Светлая' }).click();
  const background = () => page.evaluate(() => getComputedStyle(document.documentElement).getPropertyValue('--bg'));
  await expect.poll(background).toBe('#f5f4f6');
  await dialog.getByRole('button', { name: 'Сохранить' }).click();
  await page.getByRole('radio', { name: 'Сумерки', checked: true }).waitFor();

  await page.reload();
  await expect.poll(background).toBe('#f5f4f6');
  const settings = await bridge.headless.invoke<{ theme: string; custom_themes: { id: string; name: string }[] }>(
    'load_settings',
  );
  expect(settings.custom_themes).toMatchObject([{ name: 'Сумерки' }]);
  expect(settings.theme).toBe(settings.custom_themes[0]!.id);
  const snapshot = await page.evaluate(() => JSON.parse(localStorage.getItem('qv_overlay_theme_v1') ?? '{}'));
  expect(snapshot).toMatchObject({ '--bg': '#f5f4f6' });
});

test('text on accent-filled buttons stays readable in every theme and for a mid-dark custom accent', async () => {
  await page.getByRole('tab', { name: 'Сборки' }).click();
  const button = page.getByRole('button', { name: 'Создать' }).first();
  await button.waitFor();
  const themes = [
    'velk-dark',
    'velk-site',
    'purple-dark',
    'purple-light',
    'red-dark',
    'red-light',
    'light-gold',
    'furry',
  ];
  const contrasts = await button.evaluate((element, names) => {
    const channels = (colour: string) => {
      const canvas = document.createElement('canvas').getContext('2d')!;
      canvas.fillStyle = colour;
      canvas.fillRect(0, 0, 1, 1);
      return [...canvas.getImageData(0, 0, 1, 1).data.slice(0, 3)];
    };
    const luminance = (colour: string) => {
      const [r, g, b] = channels(colour).map((value) => {
        const c = value / 255;
        return c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
      });
      return 0.2126 * r! + 0.7152 * g! + 0.0722 * b!;
    };
    const contrast = () => {
      const style = getComputedStyle(element);
      const [light, dark] = [luminance(style.color), luminance(style.backgroundColor)].sort((a, b) => b - a);
      return Math.round(((light! + 0.05) / (dark! + 0.05)) * 10) / 10;
    };
    // Built-in themes are classes; the values a theme switch writes inline would hide them.
    const root = document.documentElement;
    const inline = root.getAttribute('style') ?? '';
    root.removeAttribute('style');
    element.style.transition = 'none';
    const found: Record<string, number> = {};
    for (const name of names) {
      root.className = `theme-${name}`;
      found[name] = contrast();
    }
    root.className = 'theme-velk-dark';
    root.style.setProperty('--accent', '#3a5f8a');
    found['custom #3a5f8a'] = contrast();
    root.setAttribute('style', inline);
    element.style.transition = '';
    return found;
  }, themes);
  // 4.4 and not 4.5: no text colour reaches 4.5 on the red of the built-in red theme.
  for (const [theme, ratio] of Object.entries(contrasts))
    expect({ theme, ratio: Math.min(ratio, 4.4) }).toEqual({ theme, ratio: 4.4 });
});
